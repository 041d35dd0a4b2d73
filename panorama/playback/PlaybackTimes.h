// Every time a 360° video's playing is decided by, in one place: how late a
// picture may be, when a slow decoder skips, how closely the clock follows
// the sound, how often the window looks for a picture. Seconds throughout;
// where a figure was measured, its note says how.
#pragma once

namespace orv::playback {

// How far the picture may lag the clock before the decoder skips ahead.
constexpr double kMaxLag = 0.5;

// How far the picture must lag the clock before a skip to the next keyframe
// is thought of: less is a moment's hold-up, which a decoder that keeps up
// makes good by itself.
constexpr double kSkipLag = 0.1;

// How long the pictures a decoder holds take to come out once it is told to
// skip: a skip asked for only at kMaxLag behind would show them later than
// that. At 5.7K on two cores a decoder that keeps falling behind has three
// frame threads, which hold three pictures, and gives 12 to 15 a second
// when the machine is slow. With 0.15 s (two pictures at that rate), six
// rounds of 40 s showed pictures up to 0.59 s behind the sound in two; with
// 0.25 s, at most 0.46 s in three rounds, at the same rate.
constexpr double kHeldComeOut = 0.25;

// What a skip is first thought to take, from asking for it to the
// keyframe's picture, until one has been measured.
constexpr double kFirstSkipTakes = 0.3;

// Skips this near each other, in seconds of the video, are a decoder that
// keeps falling behind, which is told so (see VideoDecoder::SkipToKeyframe):
// FFmpeg's goes on with a frame thread more. A single skip (the window held
// up for a moment) leaves the decoder as it is.
constexpr double kCloseSkips = 2.5;

// How early a picture may go up: a little less than the window's look for
// one (kLookForPicture), so that it shows within a look of its time rather
// than a look late.
constexpr double kLead = 0.004;

// How far the clock may be from the sound before it is put right: less
// than a picture's time, far less than the 40 ms at which a viewer notices.
constexpr double kSoundSlack = 0.01;

// How the clock is put right: where it is less than kSoundJump from the
// sound's time, it runs up to kSoundCatchUp faster or slower until it has
// caught up; further, it is put to the sound's time at once. Put there at
// once by any amount, at the start of every 4K video on an idle machine the
// sound's time ran 35 to 65 ms ahead of the pictures (three starts), and the
// clock's jump to it, once the sound had settled, dropped a picture at
// 0.3 s; a tenth faster, the clock catches up with 50 ms in half a second,
// each picture on the screen still within its own time.
constexpr double kSoundJump = 0.1;
constexpr double kSoundCatchUp = 0.1;

// How long after the sound starts (or starts again) its time is not yet
// followed: the server's first reports of a stream just started run ahead of
// what is heard, then stand until it has caught up (some 120 ms with
// PipeWire's pulse server). Meanwhile the clock runs by itself.
constexpr double kSoundSettles = 0.3;

// How long the sound's time may stand while the clock plays before the
// clock stops following it and runs by itself: a sound that has run dry (its
// end, where the server may keep its last fragment unplayed, or a feeder
// held up on a busy machine) tells a time that no longer moves, and
// followed, it held a video at its last picture, never at its end.
constexpr double kSoundStands = 0.2;

// How often the window looks at a playing video's clock for the picture
// due: a picture shows within this of its time.
constexpr double kLookForPicture = 0.005;

// While a video's pictures come, they draw the camera's moves with them, and
// the camera's ticks only move it: drawn at each tick as well, a window
// gliding over a 4K video drew half as often again as the video has
// pictures, and the draws held up the pictures after them, which were
// dropped. A video whose pictures stop coming (a seek, a slow decoder) for
// this long has the ticks draw again.
constexpr double kPicturesCarryCamera = 0.1;

}  // namespace orv::playback
