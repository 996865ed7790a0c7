# kvo_component(NAME DIR [DEPS ...]): a static library from every .cpp directly in DIR and in
# its subfolder of the platform being built (posix/ or windows/).
# A folder without sources yet becomes an interface library, so the tree always configures.
function(kvo_component name dir)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/${KVO_PLATFORM}/*.cpp)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARGN})
    kvo_warnings(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()

# kvo_test_dir(NAME DIR [DEPS ...]): one GoogleTest executable from every .cpp in DIR.
function(kvo_test_dir name dir)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/${KVO_PLATFORM}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gtest_main Threads::Threads
    nlohmann_json::nlohmann_json)
  kvo_test_paths(${name})
  kvo_warnings(${name})
  kvo_program(${name})
  # Tests whose name ends in _Long (randomized sequences, crash loops) form the long tier;
  # everything else is the fast tier that CI runs.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "-*_Long"
    PROPERTIES LABELS "fast")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "*_Long"
    PROPERTIES LABELS "long" TIMEOUT 3600)
endfunction()

# kvo_test_paths(TARGET): the folders a test program finds its data and the build's programs in.
function(kvo_test_paths target)
  kvo_native_path(data_dir ${PROJECT_SOURCE_DIR}/tests/data)
  kvo_native_path(binary_dir ${PROJECT_BINARY_DIR})
  target_compile_definitions(${target} PRIVATE
    KVO_TEST_DATA_DIR="${data_dir}" KVO_BINARY_DIR="${binary_dir}")
endfunction()
