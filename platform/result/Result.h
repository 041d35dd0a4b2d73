// What an operation of the program's own layers came to: a status and, for a
// failure, the reason, one line of English for logs and the command-line
// tools ("the file ends early", "65000x65000 pixels claimed by a 4 KB
// file"). Decoding, packing, thumbnails and the tools all answer with it.
// Results the program's design fixes elsewhere keep their own form: a bool,
// a texture id left at 0, an image's last status, a registry status.
#pragma once

#include <string>
#include <utility>

namespace orv {

enum class ResultStatus {
    Ok,
    Unsupported,  // nothing here reads this kind of file (its ending selects no reader)
    BadInput,     // an input cannot be read, or is not what it must be
    NotPanorama,  // a picture that shows no part of a sphere around the eye
    WriteFailed,  // the output could not be written (nothing is left behind)
    BadRequest,   // the request itself cannot be carried out (a wrong command line)
};

struct Result {
    ResultStatus status = ResultStatus::Ok;
    std::string reason;  // empty when Ok

    bool Ok() const { return status == ResultStatus::Ok; }
    explicit operator bool() const { return Ok(); }

    static Result Fail(ResultStatus status, std::string reason) { return {status, std::move(reason)}; }
    // The same failure with what it is about put in front: "file: reason".
    Result About(const std::string& subject) const {
        return Ok() ? *this : Result{status, subject + ": " + reason};
    }
};

// The exit status of a command-line tool for a result: 0 done, 2 a wrong
// command line, 1 any other failure.
inline int ExitStatus(const Result& result) {
    return result.Ok() ? 0 : result.status == ResultStatus::BadRequest ? 2 : 1;
}

}  // namespace orv
