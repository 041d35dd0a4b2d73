// The video module's decoder: FFmpeg's demuxers and decoders.
#include "platform/video/ffmpeg/FfmpegDecoder.h"

#include "platform/video/ffmpeg/DecodeLoop.h"
#include "platform/video/ffmpeg/Demuxer.h"
#include "platform/video/ffmpeg/FfmpegLog.h"
#include "platform/video/ffmpeg/FfmpegPicture.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libavutil/spherical.h>
#include <libavutil/stereo3d.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orv::video {

namespace {

// The stream's side data of one kind, where FFmpeg keeps it in this version.
const uint8_t* StreamSideData(const AVStream* stream, AVPacketSideDataType type, size_t* size) {
#if LIBAVCODEC_VERSION_INT >= AV_VERSION_INT(60, 29, 100)
    const AVPacketSideData* d =
        av_packet_side_data_get(stream->codecpar->coded_side_data, stream->codecpar->nb_coded_side_data, type);
    if (!d) return nullptr;
    *size = d->size;
    return d->data;
#else
    return av_stream_get_side_data(stream, type, size);
#endif
}

SphericalFacts ReadSpherical(const AVStream* stream) {
    SphericalFacts facts;
    size_t size = 0;
    if (const uint8_t* data = StreamSideData(stream, AV_PKT_DATA_SPHERICAL, &size);
        data && size >= sizeof(AVSphericalMapping)) {
        const auto* s = reinterpret_cast<const AVSphericalMapping*>(data);
        switch (s->projection) {
        case AV_SPHERICAL_EQUIRECTANGULAR:
        case AV_SPHERICAL_EQUIRECTANGULAR_TILE:
            facts.projection = SphericalProjection::Equirect;
            break;
        case AV_SPHERICAL_CUBEMAP:
            facts.projection = SphericalProjection::Cube;
            break;
        default:
            facts.projection = SphericalProjection::Other;
            break;
        }
        facts.yaw = s->yaw / 65536.0;
        facts.pitch = s->pitch / 65536.0;
        facts.roll = s->roll / 65536.0;
        if (s->projection == AV_SPHERICAL_EQUIRECTANGULAR_TILE) {
            facts.boundLeft = s->bound_left;
            facts.boundTop = s->bound_top;
            facts.boundRight = s->bound_right;
            facts.boundBottom = s->bound_bottom;
        }
        if (s->projection == AV_SPHERICAL_CUBEMAP) facts.cubePadding = s->padding;
    }
    if (const uint8_t* data = StreamSideData(stream, AV_PKT_DATA_STEREO3D, &size);
        data && size >= sizeof(AVStereo3D)) {
        const auto* s = reinterpret_cast<const AVStereo3D*>(data);
        switch (s->type) {
        case AV_STEREO3D_2D:
            facts.stereo = StereoLayout::Mono;
            break;
        case AV_STEREO3D_TOPBOTTOM:
            facts.stereo = StereoLayout::TopBottom;
            break;
        case AV_STEREO3D_SIDEBYSIDE:
            facts.stereo = StereoLayout::LeftRight;
            break;
        default:
            facts.stereo = StereoLayout::Other;
            break;
        }
        facts.eyesSwapped = (s->flags & AV_STEREO3D_FLAG_INVERT) != 0;
    }
    return facts;
}

bool Drawable(int format) {
    switch (format) {
    case AV_PIX_FMT_YUV420P:
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUV444P:
    case AV_PIX_FMT_YUVJ444P:
    case AV_PIX_FMT_YUV420P10LE:
    case AV_PIX_FMT_YUV444P10LE:
        return true;
    default:
        return false;
    }
}

bool IsMatroska(const AVFormatContext* format) {
    return format->iformat && std::string(format->iformat->name).find("matroska") != std::string::npos;
}

// Whether the container's headers say all the decoders need of its video
// and its sound: MP4/MOV and Matroska/WebM give the codec, its parameters,
// the picture's size and the sound's rate and channels there.
// avformat_find_stream_info would decode pictures to learn what they say
// already: at 4K that took 0.15 s of the time to the first picture. Other
// containers, and headers that leave any of it open, are probed, once, at
// the open: the sound, opened later from the same reading, reads on where
// the pictures are.
bool DescribedByHeaders(const AVFormatContext* format) {
    const std::string container = format->iformat ? format->iformat->name : "";
    if (container.find("mov") == std::string::npos && !IsMatroska(format)) return false;
    const int best = av_find_best_stream(const_cast<AVFormatContext*>(format), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (best < 0) return false;
    const AVCodecParameters* p = format->streams[best]->codecpar;
    if (p->codec_id == AV_CODEC_ID_NONE || p->width <= 0 || p->height <= 0) return false;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVCodecParameters* q = format->streams[i]->codecpar;
        if (q->codec_type == AVMEDIA_TYPE_AUDIO && (q->sample_rate <= 0 || q->ch_layout.nb_channels <= 0))
            return false;
        // Any video track may be the one opened (a camera's second lens).
        if (q->codec_type == AVMEDIA_TYPE_VIDEO && (q->codec_id == AV_CODEC_ID_NONE || q->width <= 0 || q->height <= 0))
            return false;
    }
    return true;
}

// The file's video streams in their order, leaving out pictures attached as
// cover art: its video tracks as VideoInfo counts them.
std::vector<int> VideoTracks(const AVFormatContext* format) {
    std::vector<int> tracks;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* stream = format->streams[i];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            tracks.push_back(int(i));
    }
    return tracks;
}

// Where a decoder stands in its stream.
enum class Phase {
    Decoding,  // every packet read goes in
    Emptying,  // told of a skip: gives the pictures it holds, then skips
    Skipping,  // leaves out the packets up to the next keyframe
    AfterKey,  // at the keyframe skipped to: the pictures just after it that show before it are left out
    Ended,     // has given its last picture
};

struct DecoderState {
    std::shared_ptr<Demuxer> demuxer;  // the file's one open, shared with its sound
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* convert = nullptr;
    const AVCodec* decoder = nullptr;
    unsigned cores = 1;     // the threads the machine gives
    bool widened = false;   // the decoder has its extra thread (see Widen)
    int stream = -1;
    double timeBase = 0;
    int64_t start = 0;  // the stream's first time, in its time base
    DecodeLoop loop;
    Phase phase = Phase::Decoding;
    // Emptying: the skip came soon after another, and the decoder goes on
    // with a thread more from the keyframe on (see Widen).
    bool widenAtKey = false;
    int64_t keyShownAt = 0;  // AfterKey: the keyframe's showing time
    std::optional<int64_t> readTo;  // the decoding time of the last video packet read
    double keyShift = 0;  // how much later a keyframe is shown than decoded, in seconds
    std::optional<double> lastSeconds;  // the last picture's time
    // The stamps of the index's keyframes: decoding times in MP4's index,
    // showing times in Matroska's.
    bool indexByDecodingTime = false;
    std::vector<int64_t> keyStamps;
    VideoInfo info;

    ~DecoderState() {
        sws_freeContext(convert);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        if (demuxer) demuxer->Release(stream);
    }

    AVStream* Stream() { return demuxer->Format()->streams[stream]; }

    // A frame the shader cannot take (another chroma layout or depth) as
    // planar 4:2:0 of 8 bits, which it can.
    AVFrame* Converted(AVFrame* frame) {
        AVFrame* out = av_frame_alloc();
        if (!out) return nullptr;
        out->format = AV_PIX_FMT_YUV420P;
        out->width = frame->width;
        out->height = frame->height;
        convert = sws_getCachedContext(convert, frame->width, frame->height, AVPixelFormat(frame->format),
                                       frame->width, frame->height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr,
                                       nullptr, nullptr);
        if (!convert || av_frame_get_buffer(out, 0) < 0 ||
            sws_scale(convert, frame->data, frame->linesize, 0, frame->height, out->data, out->linesize) < 0) {
            av_frame_free(&out);
            return nullptr;
        }
        av_frame_copy_props(out, frame);
        return out;
    }
};

// The packet's stamp as the index keeps its keyframes'.
int64_t IndexStamp(const DecoderState& s, const AVPacket& packet) {
    const int64_t first = s.indexByDecodingTime ? packet.dts : packet.pts;
    return first != AV_NOPTS_VALUE ? first : s.indexByDecodingTime ? packet.pts : packet.dts;
}

// Where the reading has come to, and how the index's times relate to the
// keyframes' showing times: MP4's index holds decoding times, which for a
// stream with reordered pictures come a few frames before the showing
// times; Matroska's holds showing times.
void NotePacketRead(DecoderState& s, const AVPacket& packet) {
    const int64_t at = packet.dts != AV_NOPTS_VALUE ? packet.dts : packet.pts;
    if (at != AV_NOPTS_VALUE) s.readTo = at;
    if (!(packet.flags & AV_PKT_FLAG_KEY) || packet.pts == AV_NOPTS_VALUE || packet.dts == AV_NOPTS_VALUE) return;
    // The index is the demuxer's: read with its lock held.
    const auto hold = s.demuxer->Lock();
    const AVIndexEntry* entry = avformat_index_get_entry_from_timestamp(s.Stream(), packet.dts,
                                                                        AVSEEK_FLAG_ANY | AVSEEK_FLAG_BACKWARD);
    s.keyShift = entry && entry->timestamp == packet.dts ? double(packet.pts - packet.dts) * s.timeBase : 0;
}

// Whether a skip leaves out the packet: one before the keyframe skipped to,
// or one of the pictures just after it that show before it (an open GOP's
// leading pictures, decoded from pictures the skip left out; no later
// picture is decoded from them).
bool LeftOutBySkip(DecoderState& s, const AVPacket& packet) {
    const bool key = (packet.flags & AV_PKT_FLAG_KEY) != 0;
    switch (s.phase) {
        case Phase::Skipping:
            if (!key) return true;
            s.phase = packet.pts != AV_NOPTS_VALUE ? Phase::AfterKey : Phase::Decoding;
            s.keyShownAt = packet.pts;
            return false;
        case Phase::AfterKey:
            if (packet.pts != AV_NOPTS_VALUE && packet.pts < s.keyShownAt && !key) return true;
            s.phase = Phase::Decoding;  // the first picture after the keyframe
            return false;
        default:
            return false;
    }
}

// The index's keyframes, for MP4/MOV and Matroska/WebM, whose demuxers keep
// the stamps of their sample tables and cues there (other containers' index
// entries, where there are any, are not known to be keyframes).
void ReadKeyframes(DecoderState& s, const AVFormatContext* format) {
    const std::string container = format->iformat ? format->iformat->name : "";
    if (container.find("mov") == std::string::npos && !IsMatroska(format)) return;
    s.indexByDecodingTime = !IsMatroska(format);
    const AVStream* stream = format->streams[s.stream];
    const int entries = avformat_index_get_entries_count(stream);
    for (int i = 0; i < entries; ++i) {
        const AVIndexEntry* e = avformat_index_get_entry(const_cast<AVStream*>(stream), i);
        if (!e || !(e->flags & AVINDEX_KEYFRAME) || (e->flags & AVINDEX_DISCARD_FRAME)) continue;
        if (!s.keyStamps.empty() && e->timestamp <= s.keyStamps.back()) continue;
        s.keyStamps.push_back(e->timestamp);
    }
}

// Where a seek landed: the index stamp of the keyframe read first, where it
// shows after pts; none otherwise. Reads a packet: the caller seeks again.
int64_t KeyShownAfter(DecoderState& s, AVFormatContext* format, int64_t pts) {
    int64_t landed = AV_NOPTS_VALUE;
    while (av_read_frame(format, s.packet) >= 0) {
        const bool ours = s.packet->stream_index == s.stream;
        if (ours && (s.packet->flags & AV_PKT_FLAG_KEY) && s.packet->pts != AV_NOPTS_VALUE && s.packet->pts > pts)
            landed = IndexStamp(s, *s.packet);
        av_packet_unref(s.packet);
        if (ours) break;
    }
    return landed;
}

// OpenCodec's failure where the stream's parameters cannot be taken.
constexpr int kParametersRefused = FFERRTAG('P', 'A', 'R', 'M');

// A decoder for the stream on threads threads, in place of the one there
// (kept where the new one cannot be made).
int OpenCodec(DecoderState& s, const AVCodecParameters* parameters, unsigned threads) {
    AVCodecContext* codec = avcodec_alloc_context3(s.decoder);
    if (!codec) return AVERROR(ENOMEM);
    int e = avcodec_parameters_to_context(codec, parameters) < 0 ? kParametersRefused : 0;
    if (e == 0) {
        codec->thread_count = int(threads);
        codec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
        e = avcodec_open2(codec, s.decoder, nullptr);
    }
    if (e < 0) {
        avcodec_free_context(&codec);
        return e;
    }
    avcodec_free_context(&s.codec);  // its pictures still out keep their memory
    s.codec = codec;
    return 0;
}

// A decoder that keeps falling behind (a skip soon after another) goes on
// with one frame thread more than there are cores, as FFmpeg chooses by
// itself: its frame threads wait on each other's reference pictures, and
// the extra one works meanwhile. At 5.7K H.265 on two cores, six rounds of
// 30 s in turns showed 15.4 pictures a second against 14.8 (one round of
// the six less), with a tenth of a core idle against a fifth. A decoder
// that keeps up is left with one thread a core: at 4K H.264 the extra one
// only took time from the window, which then dropped 23 and 59 pictures in
// a minute against 4 and 18; and a single skip there (the window held up
// for a moment) once left it with the extra thread and 79 dropped. The new
// decoder starts at the keyframe the skip goes to, as a flushed one would;
// a stream whose decoder needs what came before it in the stream
// (parameters given only once, in the packets) keeps its decoder. Whether
// a decoder was made anew: if not, it is to be flushed.
bool Widen(DecoderState& s) {
    if (s.widened || !s.widenAtKey || s.cores < 2) return false;
    const auto hold = s.demuxer->Lock();
    const AVCodecParameters* parameters = s.Stream()->codecpar;
    if (parameters->extradata_size <= 0) return false;
    s.widened = true;
    return OpenCodec(s, parameters, s.cores + 1) == 0;
}

// Back to a decoder as new, after a seek.
void Restart(DecoderState& s) {
    avcodec_flush_buffers(s.codec);
    s.loop.Restart();
    s.phase = Phase::Decoding;
    s.readTo.reset();
    s.lastSeconds.reset();
}

class FfmpegDecoder final : public VideoDecoder {
public:
    explicit FfmpegDecoder(std::unique_ptr<DecoderState> state) : m(std::move(state)) {}
    const VideoInfo& Info() const override { return m->info; }
    Result Next(VideoFrame* frame) override;
    Result FrameAt(double seconds, VideoFrame* frame) override;
    const VideoFrame* Peek() override;
    void SkipToKeyframe(bool soonAfterAnother) override;
    double NextKeyframe() override;

    const std::shared_ptr<Demuxer>& Source() const { return m->demuxer; }
    int Stream() const { return m->stream; }

private:
    // To keyframe key of the index, or the one before where the demuxer
    // lands there; the packets from there on are all decoded. With the
    // demuxer's lock held, in a seek of its.
    Result SeekToKeyframe(AVFormatContext* format, size_t key);
    // The next packet of the stream that a skip does not leave out; false
    // at the end of the file.
    bool ReadPacket(AVPacket* packet);

    std::unique_ptr<DecoderState> m;
    std::optional<VideoFrame> m_peeked;  // decoded by Peek, given by the next Next
};

}  // namespace

Result OpenFfmpegDecoder(int fd, const std::string& path, int track, unsigned threads, bool keepSound,
                         std::unique_ptr<VideoDecoder>* decoder) {
    auto s = std::make_unique<DecoderState>();
    if (Result opened = Demuxer::Open(fd, path, &s->demuxer); !opened) return opened;
    int sound = -1;
    {
        // No reader runs yet; the lock is what every use of the format holds.
        const auto hold = s->demuxer->Lock();
        AVFormatContext* format = s->demuxer->Format();
        if (!DescribedByHeaders(format)) {
            if (int e = avformat_find_stream_info(format, nullptr); e < 0)
                return Result::Fail(ResultStatus::BadInput, "its streams cannot be read (" + Why(e) + ")");
        }
        const std::vector<int> tracks = VideoTracks(format);
        const AVCodec* codec = nullptr;
        if (track < 0) {
            s->stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
        } else if (size_t(track) < tracks.size()) {
            s->stream = tracks[size_t(track)];
            codec = avcodec_find_decoder(format->streams[s->stream]->codecpar->codec_id);
        } else {
            return Result::Fail(ResultStatus::BadInput, "it holds no video track " + std::to_string(track + 1));
        }
        if (s->stream == AVERROR_STREAM_NOT_FOUND)
            return Result::Fail(ResultStatus::NotPanorama, "the file holds no video");
        const AVStream* stream = format->streams[std::max(s->stream, 0)];
        if (s->stream < 0 || !codec)
            return Result::Fail(ResultStatus::Unsupported, std::string("no decoder for its video (") +
                                                               avcodec_get_name(stream->codecpar->codec_id) +
                                                               ") on this system");
        s->decoder = codec;
        s->cores = std::max(1u, threads);
        s->packet = av_packet_alloc();
        if (!s->packet) return Result::Fail(ResultStatus::BadInput, "out of memory");
        // Frames and slices on every thread given: a 5.7K picture takes more
        // than one core to decode in time.
        if (int e = OpenCodec(*s, stream->codecpar, s->cores); e < 0) {
            if (e == AVERROR(ENOMEM)) return Result::Fail(ResultStatus::BadInput, "out of memory");
            if (e == kParametersRefused)
                return Result::Fail(ResultStatus::BadInput, "its video's parameters cannot be read");
            return Result::Fail(ResultStatus::Unsupported,
                                std::string("its video (") + codec->name + ") cannot be decoded (" + Why(e) + ")");
        }
        if (stream->codecpar->width <= 0 || stream->codecpar->height <= 0)
            return Result::Fail(ResultStatus::BadInput, "its video has no picture size");

        s->timeBase = av_q2d(stream->time_base);
        s->start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
        VideoInfo& info = s->info;
        info.width = uint32_t(stream->codecpar->width);
        info.height = uint32_t(stream->codecpar->height);
        info.codec = codec->name;
        if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
            info.seconds = stream->duration * s->timeBase;
        else if (format->duration > 0)
            info.seconds = double(format->duration) / AV_TIME_BASE;
        const AVRational rate = av_guess_frame_rate(format, const_cast<AVStream*>(stream), nullptr);
        info.framesPerSecond = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0;
        sound = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, s->stream, nullptr, 0);
        info.hasAudio = sound >= 0;
        info.videoTracks = unsigned(tracks.size());
        info.track = unsigned(std::find(tracks.begin(), tracks.end(), s->stream) - tracks.begin());
        info.spherical = ReadSpherical(stream);
        // Matroska reads its index of keyframes (the cues, at the file's end)
        // only on its first seek; a player skipping to a keyframe needs it
        // from the start. (Other containers without an index are left alone:
        // a seek to the start of a transport stream, which has none, went on
        // to its second keyframe.)
        if (IsMatroska(format) && avformat_index_get_entries_count(stream) < 2 && format->pb &&
            (format->pb->seekable & AVIO_SEEKABLE_NORMAL))
            av_seek_frame(format, s->stream, s->start, AVSEEK_FLAG_BACKWARD);
        ReadKeyframes(*s, format);
        // Only the packets of the streams read are wanted (Keep, HoldFor).
        for (unsigned i = 0; i < format->nb_streams; ++i) format->streams[i]->discard = AVDISCARD_ALL;
    }
    s->demuxer->Keep(s->stream);
    // The sound's packets from the start, for the sound that opens from this
    // decoder (OpenPulseSound) once the pictures are open.
    if (keepSound && sound >= 0) s->demuxer->HoldFor(sound);
    decoder->reset(new FfmpegDecoder(std::move(s)));
    return {};
}

bool SourceOf(VideoDecoder& decoder, std::shared_ptr<Demuxer>* demuxer, int* stream) {
    auto* ours = dynamic_cast<FfmpegDecoder*>(&decoder);
    if (!ours) return false;
    *demuxer = ours->Source();
    *stream = ours->Stream();
    return true;
}

namespace {

bool FfmpegDecoder::ReadPacket(AVPacket* packet) {
    for (;;) {
        Demuxer::Generation generation;
        if (!m->demuxer->Next(m->stream, packet, &generation)) return false;
        NotePacketRead(*m, *packet);
        if (!LeftOutBySkip(*m, *packet)) return true;
        av_packet_unref(packet);
    }
}

const VideoFrame* FfmpegDecoder::Peek() {
    if (m_peeked) return &*m_peeked;
    VideoFrame frame;
    if (!Next(&frame) || frame.Empty()) return nullptr;
    m_peeked = std::move(frame);
    return &*m_peeked;
}

Result FfmpegDecoder::Next(VideoFrame* frame) {
    if (m_peeked) {
        *frame = std::move(*m_peeked);
        m_peeked.reset();
        return {};
    }
    frame->Reset();
    if (m->phase == Phase::Ended) return {};
    AVFrame* decoded = av_frame_alloc();
    if (!decoded) return Result::Fail(ResultStatus::BadInput, "out of memory");
    const DecodeLoop::NextPacket next = [this](AVPacket* packet) { return ReadPacket(packet); };
    for (;;) {
        int error = 0;
        const DecodeLoop::Got got = m->loop.Receive(m->codec, decoded, m->packet, next, &error);
        if (got == DecodeLoop::Got::Frame) {
            // Times from the stream's start, which a container may put past 0.
            const int64_t stamp = decoded->best_effort_timestamp;
            // A picture without a stamp follows the last one by a frame.
            const double period = m->info.framesPerSecond > 0 ? 1.0 / m->info.framesPerSecond : 1.0 / 30;
            const double seconds = stamp != AV_NOPTS_VALUE ? double(stamp - m->start) * m->timeBase
                                                           : m->lastSeconds.value_or(-period) + period;
            m->lastSeconds = seconds;
            if (!Drawable(decoded->format)) {
                AVFrame* converted = m->Converted(decoded);
                av_frame_free(&decoded);
                if (!converted)
                    return Result::Fail(ResultStatus::Unsupported, "its pictures' pixel format cannot be shown");
                decoded = converted;
            }
            AdoptFrame(decoded, seconds, frame);
            return {};
        }
        if (m->phase == Phase::Emptying) {
            // All it held is given (or it fails on the rest, which the skip
            // leaves out anyway): from the keyframe on, a decoder as new.
            if (!Widen(*m)) avcodec_flush_buffers(m->codec);
            m->loop.Restart();
            m->phase = Phase::Skipping;
            continue;
        }
        av_frame_free(&decoded);
        if (got == DecodeLoop::Got::Failed)
            return Result::Fail(ResultStatus::BadInput, "its video cannot be decoded (" + Why(error) + ")");
        m->phase = Phase::Ended;
        return {};
    }
}

void FfmpegDecoder::SkipToKeyframe(bool soonAfterAnother) {
    // The packets are left out before they reach the decoder: with frame
    // threads it works several packets ahead, so a switch of its own
    // skipping at the keyframe would come too late for the packets after
    // it. The decoder is told its stream ends here, so that it gives the
    // pictures it holds at once: left to the keyframe's decoding to push
    // them out, they came half a second late at 5.7K, and the picture
    // lagged the sound by more than the skip was there to prevent. (A flush
    // instead threw away the pictures under way and those held for
    // reordering: about half a second's decoding at every skip.)
    if (m->loop.Draining() || (m->phase != Phase::Decoding && m->phase != Phase::AfterKey)) return;
    m->widenAtKey = soonAfterAnother;
    m->phase = avcodec_send_packet(m->codec, nullptr) == 0 ? Phase::Emptying : Phase::Skipping;
}

double FfmpegDecoder::NextKeyframe() {
    if (m->loop.Draining() || m->phase == Phase::Ended) return -1;
    const auto hold = m->demuxer->Lock();
    const int64_t after = m->readTo ? *m->readTo + 1 : m->start;
    // Without AVSEEK_FLAG_BACKWARD: the first keyframe at or after the time.
    const AVIndexEntry* key = avformat_index_get_entry_from_timestamp(m->Stream(), after, 0);
    if (!key) return -1;
    return double(key->timestamp - m->start) * m->timeBase + m->keyShift;
}

Result FfmpegDecoder::FrameAt(double seconds, VideoFrame* frame) {
    m_peeked.reset();
    const int64_t target = m->start + int64_t(std::floor(seconds / m->timeBase));
    // Half a frame's leeway: a picture's stamp and the time asked for may
    // differ by a rounding.
    const double leeway = m->info.framesPerSecond > 0 ? 0.5 / m->info.framesPerSecond : 0.001;
    Result sought;
    // One seek for every reader of the file: the sound starts afresh at the
    // time asked for.
    m->demuxer->Seek(seconds, [&](AVFormatContext* format) {
        // A time the demuxer cannot seek to goes to the start instead.
        int64_t soughtTo = target;
        if (av_seek_frame(format, m->stream, soughtTo, AVSEEK_FLAG_BACKWARD) < 0) {
            soughtTo = m->start;
            av_seek_frame(format, m->stream, soughtTo, AVSEEK_FLAG_BACKWARD);
        }
        // MP4's demuxer finds keyframes by their decoding time, and may land
        // on one that shows after the time: an open GOP's keyframe, decoded
        // before the pictures just ahead of it, which cannot be decoded from
        // it. They can from the keyframe before.
        const int64_t landed = KeyShownAfter(*m, format, target + int64_t(leeway / m->timeBase));
        const auto at = std::lower_bound(m->keyStamps.begin(), m->keyStamps.end(), landed);
        if (landed != AV_NOPTS_VALUE && at != m->keyStamps.begin()) {
            sought = SeekToKeyframe(format, size_t(at - m->keyStamps.begin()) - 1);
        } else {
            av_seek_frame(format, m->stream, soughtTo, AVSEEK_FLAG_BACKWARD);  // back before the packet read
            Restart(*m);
        }
    });
    if (!sought) return sought;
    VideoFrame next;
    frame->Reset();
    for (;;) {
        if (Result r = Next(&next); !r) return r;
        if (next.Empty()) return {};  // past the end: the last picture
        *frame = std::move(next);
        if (frame->Seconds() >= seconds - leeway) return {};
    }
}

Result FfmpegDecoder::SeekToKeyframe(AVFormatContext* format, size_t key) {
    if (key >= m->keyStamps.size()) return Result::Fail(ResultStatus::BadInput, "no such keyframe in its index");
    // The demuxers seek by showing time, to the last keyframe shown at or
    // before it. Matroska's index holds showing times. MP4's holds decoding
    // times, which come before the showing times: its keyframe's decoding
    // time could lead to the keyframe before (a picture shows after it is
    // decoded). Just before the next keyframe's decoding time lies after
    // this keyframe's showing time in any stream whose keyframes are
    // further apart than its pictures are reordered; where they are not,
    // the seek lands on an earlier keyframe, from which the same pictures
    // are decoded, only later.
    int64_t target = m->keyStamps[key];
    if (m->indexByDecodingTime)
        target = key + 1 < m->keyStamps.size() ? std::max(target, m->keyStamps[key + 1] - 1)
                                               : std::numeric_limits<int64_t>::max() / 2;
    if (int e = av_seek_frame(format, m->stream, target, AVSEEK_FLAG_BACKWARD); e < 0)
        return Result::Fail(ResultStatus::BadInput, "its video cannot be sought (" + Why(e) + ")");
    Restart(*m);
    return {};
}

}  // namespace

}  // namespace orv::video
