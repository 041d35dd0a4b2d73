// How a command-line tool ends on a result: 0 and nothing printed when it
// is Ok; otherwise one English line "program: reason" on standard error
// (for a wrong command line a second one pointing to --help), and the
// result's exit status (see ExitStatus).
#pragma once

#include <cstdio>

#include "platform/result/Result.h"

namespace orv::cli {

inline int ExitWith(const char* program, const Result& result) {
    if (result.Ok()) return 0;
    std::fprintf(stderr, "%s: %s\n", program, result.reason.c_str());
    if (result.status == ResultStatus::BadRequest) std::fprintf(stderr, "(%s --help tells how to use it)\n", program);
    return ExitStatus(result);
}

}  // namespace orv::cli
