# Download tests against loopback FTP, HTTPS and HTTP servers. The fixture kvo_net_servers starts
# them once before the first test that needs them and stops them after the last, also when
# tests fail. Labels: "fast" (part of every run) and "net". The servers are Linux programs
# started by a shell script, so a Windows build leaves these tests out.
file(GLOB acq_net_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/kvo/acquisition/net/*.cpp)
if(acq_net_sources AND NOT WIN32)
  add_executable(test_kvo_acquisition_net ${acq_net_sources}
    ${CMAKE_CURRENT_SOURCE_DIR}/kvo/acquisition/zip_fixtures.cpp)
  target_include_directories(test_kvo_acquisition_net PRIVATE
    ${CMAKE_CURRENT_SOURCE_DIR}/kvo/acquisition)
  target_link_libraries(test_kvo_acquisition_net PRIVATE kvo_acquisition
    GTest::gtest GTest::gtest_main Threads::Threads)
  kvo_test_paths(test_kvo_acquisition_net)
  kvo_warnings(test_kvo_acquisition_net)
  gtest_discover_tests(test_kvo_acquisition_net DISCOVERY_TIMEOUT 60)
  # gtest_discover_tests cannot pass a list-valued property (the label pair) through; a
  # CTest include file that runs after the discovered list is loaded sets them instead.
  set(net_properties ${CMAKE_CURRENT_BINARY_DIR}/acquisition_net_properties.cmake)
  file(WRITE ${net_properties} [=[
if(test_kvo_acquisition_net_TESTS)
  set_tests_properties(${test_kvo_acquisition_net_TESTS} PROPERTIES
    LABELS "fast;net" FIXTURES_REQUIRED kvo_net_servers TIMEOUT 120)
endif()
]=])
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${net_properties})

  set(net_dir ${PROJECT_BINARY_DIR}/net-servers)
  set(net_script ${CMAKE_CURRENT_SOURCE_DIR}/support/net_servers.sh)
  add_test(NAME kvo_net_servers_start COMMAND bash ${net_script} start ${net_dir})
  set_tests_properties(kvo_net_servers_start PROPERTIES
    FIXTURES_SETUP kvo_net_servers LABELS "fast;net" TIMEOUT 90)
  add_test(NAME kvo_net_servers_stop COMMAND bash ${net_script} stop ${net_dir})
  set_tests_properties(kvo_net_servers_stop PROPERTIES
    FIXTURES_CLEANUP kvo_net_servers LABELS "fast;net" TIMEOUT 30)
endif()
