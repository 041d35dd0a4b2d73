// Loads the video module on the first open of a video. FFmpeg's libraries
// and what they pull in (some 140 shared objects) would otherwise be mapped
// and relocated by every start of every program that can open a video, at
// a cost of about 0.1 s and 20 MB even when the file opened is a panorama.
#include "platform/video/VideoModule.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace orv::video {

namespace {

using InterfaceFunction = unsigned (*)();
using OpenFunction = void (*)(int, const char*, int, unsigned, bool, VideoDecoder**, Result*);
using OpenSoundFunction = void (*)(VideoDecoder*, SoundPlayer**, Result*);

struct Module {
    OpenFunction open = nullptr;
    OpenSoundFunction openSound = nullptr;
    std::string whyNot;  // when open is null
};

// Where the module lies: $ORVALEN_VIDEO_MODULE when set (the tests, whose
// programs live deeper in the build tree), else lib/orvalen/modules beside
// the program's bin folder, in the build tree and where the package installs
// it. (Not lib/orvalen itself: a package with a shared object there gets
// maintainer scripts that run ldconfig, which a module needs no more than a
// program does.)
std::string ModulePath() {
    if (const char* set = std::getenv("ORVALEN_VIDEO_MODULE"); set && *set) return set;
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    return (program.parent_path().parent_path() / "lib" / "orvalen" / "modules" / kVideoModuleFile).string();
}

Module Load() {
    Module module;
    const std::string path = ModulePath();
    if (path.empty()) {
        module.whyNot = "the program's own folder cannot be found";
        return module;
    }
    // Kept loaded for the rest of the process: frames it made may outlive
    // every decoder.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle) {
        const char* why = dlerror();
        module.whyNot = why ? why : path + " cannot be loaded";
        return module;
    }
    auto version = reinterpret_cast<InterfaceFunction>(dlsym(handle, "orvalen_video_interface"));
    auto open = reinterpret_cast<OpenFunction>(dlsym(handle, "orvalen_video_open"));
    auto openSound = reinterpret_cast<OpenSoundFunction>(dlsym(handle, "orvalen_video_open_sound"));
    if (!version || !open || !openSound || version() != kVideoModuleInterface) {
        module.whyNot = path + " belongs to another version of the program";
        return module;
    }
    module.open = open;
    module.openSound = openSound;
    return module;
}

const Module& Loaded() {
    static const Module module = Load();
    return module;
}

Result Missing(const Module& module) {
    return Result::Fail(ResultStatus::Unsupported,
                        "videos cannot be played: the video module is missing (" + module.whyNot + ")");
}

}  // namespace

Result VideoDecoder::Open(const std::string& path, unsigned threads, std::unique_ptr<VideoDecoder>* decoder) {
    return OpenFile(-1, path, threads, false, decoder);
}

Result VideoDecoder::OpenFile(int fd, const std::string& path, unsigned threads, bool keepSound,
                              std::unique_ptr<VideoDecoder>* decoder) {
    return OpenTrack(fd, path, -1, threads, keepSound, decoder);
}

Result VideoDecoder::OpenTrack(int fd, const std::string& path, int track, unsigned threads, bool keepSound,
                               std::unique_ptr<VideoDecoder>* decoder) {
    decoder->reset();
    const Module& module = Loaded();
    if (!module.open) {
        if (fd >= 0) close(fd);
        return Missing(module);
    }
    VideoDecoder* opened = nullptr;
    Result result;
    module.open(fd, path.c_str(), track, threads, keepSound, &opened, &result);
    decoder->reset(opened);
    if (result && !opened) return Result::Fail(ResultStatus::BadInput, "the video module opened nothing");
    return result;
}

Result SoundPlayer::Open(VideoDecoder& pictures, std::unique_ptr<SoundPlayer>* sound) {
    sound->reset();
    const Module& module = Loaded();
    if (!module.openSound) return Missing(module);
    SoundPlayer* opened = nullptr;
    Result result;
    VideoDecoder* source = pictures.SoundSource();
    module.openSound(source ? source : &pictures, &opened, &result);
    sound->reset(opened);
    if (result && !opened) return Result::Fail(ResultStatus::BadInput, "the video module opened no sound");
    return result;
}

}  // namespace orv::video
