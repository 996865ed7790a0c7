#pragma once
// The table tests' names for the shared byte helpers.

#include "../test_bytes.h"

namespace xbase::dbf_test {

using test_bytes::fixture;
using test_bytes::hex;

}  // namespace xbase::dbf_test
