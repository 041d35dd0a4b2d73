// The module's sound player: a SoundSource played through PulseAudio's
// client library, which PipeWire's pulse server answers as well.
#pragma once

#include <memory>
#include <string>

#include "platform/video/SoundPlayer.h"

namespace orv::video {

class Demuxer;

// As SoundPlayer::Open: the sound that goes with the pictures' stream of the
// file's open.
Result OpenPulseSound(std::shared_ptr<Demuxer> demuxer, int pictures, std::unique_ptr<SoundPlayer>* sound);

}  // namespace orv::video
