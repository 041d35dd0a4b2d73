// libjpeg's error hooks as the program uses them, for its decoder and its
// encoders alike. libjpeg's default error handler ends the process; ours
// formats the message and jumps back to the setjmp of the small function
// that called libjpeg, so the jump never crosses a C++ frame with a
// destructor. What a warning means is the caller's choice.
#pragma once

// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <csetjmp>

namespace orv::image {

struct JpegErrors {
    jpeg_error_mgr pub;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool truncated;  // for a decoder: the data ended early
};

[[noreturn]] inline void JpegErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegErrors*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    longjmp(err->jump, 1);
}

// Sets errors up with libjpeg's defaults, our exit and the given handler of
// messages (warnings have a level below 0); the result goes in cinfo->err.
inline jpeg_error_mgr* UseJpegErrors(JpegErrors* errors, void (*onMessage)(j_common_ptr, int)) {
    jpeg_error_mgr* pub = jpeg_std_error(&errors->pub);
    pub->error_exit = JpegErrorExit;
    pub->emit_message = onMessage;
    return pub;
}

}  // namespace orv::image
