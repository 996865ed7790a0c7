#pragma once
// Child processes that run a function of the test, for the tests of several programs sharing
// files and of a program killed half-way. They are made with fork(), which Windows does not
// have: there whyNoChildProcesses() says so and the tests that need children skip.

#include <cstdint>
#include <functional>
#include <memory>

namespace xbase::testing {

// Null where children can be started; otherwise the reason they cannot, for the skip message.
const char* whyNoChildProcesses();

// A child process running `body`; its exit code is 0 when the body returned, 1 when it threw.
// The child writes 32-bit numbers with report() for the parent to read with next().
// Throws std::runtime_error where children cannot be started.
class Child {
  public:
    explicit Child(const std::function<void(Child&)>& body);
    // Kills a child not waited for.
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // In the child.
    void report(std::uint32_t value);
    // In the parent: the next reported value, or false when the child is gone.
    bool next(std::uint32_t& value);
    // Ends the child at once, as a crash would.
    void kill();
    // The exit code, or -1 when the child was killed.
    int wait();

    struct State;

  private:
    std::unique_ptr<State> state_;
};

}  // namespace xbase::testing

// Skips the running test where child processes cannot be started, saying why.
#define XBASE_SKIP_WITHOUT_CHILD_PROCESSES()                           \
    do {                                                               \
        if (const char* why = ::xbase::testing::whyNoChildProcesses()) \
            GTEST_SKIP() << why;                                       \
    } while (false)
