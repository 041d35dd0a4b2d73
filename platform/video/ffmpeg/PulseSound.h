// The module's sound player: a SoundSource played through PulseAudio's
// client library, which PipeWire's pulse server answers as well.
#pragma once

#include <memory>
#include <string>

#include "platform/video/SoundPlayer.h"

namespace orv::video {

// As SoundPlayer::Open.
Result OpenPulseSound(const std::string& path, std::unique_ptr<SoundPlayer>* sound);

}  // namespace orv::video
