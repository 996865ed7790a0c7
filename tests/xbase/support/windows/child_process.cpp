/*
 * On Windows every Child fails at construction, with the reason whyNoChildProcesses() gives. The
 * remaining members do nothing and return false or -1.
 */
#include "../child_process.h"

#include <stdexcept>

namespace xbase::testing {

struct Child::State {};

const char* whyNoChildProcesses() {
    return "the child processes of this test are made with fork(), which Windows does not have";
}

Child::Child(const std::function<void(Child&)>&) {
    throw std::runtime_error(whyNoChildProcesses());
}

Child::~Child() = default;

void Child::report(std::uint32_t) {}

bool Child::next(std::uint32_t&) {
    return false;
}

void Child::kill() {}

int Child::wait() {
    return -1;
}

}  // namespace xbase::testing
