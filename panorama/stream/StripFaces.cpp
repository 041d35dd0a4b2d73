#include "panorama/stream/StripFaces.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>

#include "panorama/stream/FaceBand.h"
#include "panorama/stream/MemoryBudget.h"
#include "panorama/pixels/MipChain.h"
#include "panorama/stream/WorkerPriority.h"
#include "panorama/stream/WorkerThreads.h"
#include "platform/image/JpegRestartRuns.h"
#include "platform/memory/MappedRegion.h"

namespace orv::panorama {

using orv::image::EncodedSource;
using orv::image::RowDecoder;

namespace {

// Faces no larger than this go up as a whole image when their side is no
// power of two: every GL takes a texture this large.
constexpr uint32_t kLargestWholeFace = 8192;

// One decoder, the strip row (of the decoded size) its first row is, and how
// many rows it gives after skipping its first (rows of context only).
struct RowSource {
    std::unique_ptr<RowDecoder> decoder;
    uint32_t firstRow = 0;
    uint32_t rows = 0;
    uint32_t skipRows = 0;
};

// A first look decodes beside the full size and the GL thread: with fewer
// threads it takes theirs.
constexpr unsigned kThreadsForFirstLook = 3;

// A strip this small may wait in the queue whole: it is what decoding it
// whole would hold, and it decodes while the window comes up rather than
// stopping for the GL thread after a few bands.
constexpr uint64_t kWaitsWholePixels = uint64_t(64) << 20;

// How many bands may wait for the GL thread: a whole small strip, else a few
// per decoder, which go on while the GL thread makes the textures or draws.
size_t QueueCapacity(const FaceBandMaker& maker, uint32_t stripWidth, size_t decoders) {
    if (uint64_t(stripWidth) * maker.BaseSide() <= kWaitsWholePixels) return maker.BandsPerFace();
    return 4 * decoders;
}

// Bands of strip rows from decoders on threads of their own, each thread
// taking its list of decoders in turn; with one decoder in all (and a thread
// to spare), the mip rows are made on a thread beside it, from the decoded
// bands it hands over.
class StripFaceStream : public FaceStream {
public:
    // A first look's decoder keeps its priority: it is what the window waits
    // for; the full size's yield to the window.
    StripFaceStream(std::vector<std::vector<RowSource>> work, uint32_t side, uint32_t stripWidth, bool mipmaps,
                    int baseLevel, unsigned threads)
        : m_work(std::move(work)),
          m_maker(side, mipmaps, baseLevel),
          m_stripWidth(stripWidth),
          m_out(QueueCapacity(m_maker, stripWidth, m_work.size())),
          m_awaitingMipRows(2),
          m_mipRowsApart(m_work.size() == 1 && m_work[0].size() == 1 && threads > 1 && mipmaps),
          m_decoding(unsigned(m_work.size())) {
        for (std::vector<RowSource>& sources : m_work) {
            m_workers.Start([this, &sources] {
                if (m_maker.BaseLevel() == 0) YieldToTheWindow();
                for (RowSource& source : sources) {
                    if (!m_failed) Decode(source);
                    source.decoder.reset();  // its buffers, and its part of the file, go now
                }
                Finished();
            });
        }
        if (m_mipRowsApart) m_workers.Start([this] { AddMipRowsApart(); });
    }

    ~StripFaceStream() override {
        m_out.Cancel();
        m_awaitingMipRows.Cancel();
        m_workers.Join();
    }

    uint32_t Side() const override { return m_maker.Side(); }
    bool Mipmaps() const override { return m_maker.Mipmaps(); }
    bool Next(FaceBand* band, std::chrono::milliseconds wait) override { return m_out.Pop(band, wait); }
    bool Done() const override { return m_out.Drained(); }
    void Recycle(FaceBand&& band) override { m_out.Recycle(std::move(band)); }

    bool Failed() const override { return m_failed.load(); }
    std::string Failure() const override {
        std::lock_guard lock(m_failureMutex);
        return m_failure;
    }

private:
    void Fail(const std::string& why) {
        {
            std::lock_guard lock(m_failureMutex);
            if (m_failure.empty()) m_failure = why;
        }
        m_failed = true;
        m_awaitingMipRows.Cancel();
        m_out.Close();  // the uploading thread wakes, finds no more, and asks why
    }

    void Decode(RowSource& source) {
        RowDecoder& decoder = *source.decoder;
        const size_t stride = size_t(m_stripWidth) * 4;
        if (source.skipRows) {
            std::vector<uint8_t> context(size_t(source.skipRows) * stride);
            if (!decoder.ReadRows(context.data(), stride, source.skipRows)) Fail(decoder.LastMessage());
        }
        for (uint32_t row = 0; row < source.rows && !m_failed; row += m_maker.BandRows()) {
            const uint32_t rows = std::min(m_maker.BandRows(), source.rows - row);
            FaceBand band = m_maker.BeginStrip(source.firstRow + row, m_stripWidth, m_out.Spare());
            if (!band.storage) {
                Fail("no memory for the rows being decoded");
                break;
            }
            if (!decoder.ReadRows(band.storage.get(), stride, rows)) {
                Fail(decoder.LastMessage());
                break;
            }
            if (m_mipRowsApart) {
                if (!m_awaitingMipRows.Push(std::move(band))) break;
                continue;
            }
            m_maker.Finish(band);
            if (!m_out.Push(std::move(band))) break;
        }
    }

    // A thread has decoded all its sources: the last one closes the queue.
    void Finished() {
        if (m_decoding.fetch_sub(1) != 1) return;
        if (m_mipRowsApart) m_awaitingMipRows.Close();
        else if (!m_failed) m_out.Close();
    }

    // The thread beside a single decoder: adds the mip rows to each band it
    // decoded and passes it on to the uploading thread.
    void AddMipRowsApart() {
        FaceBand band;
        while (m_awaitingMipRows.Pop(&band, kWaitForever)) {
            m_maker.Finish(band);
            if (!m_out.Push(std::move(band))) return;
        }
        if (!m_failed) m_out.Close();
    }

    std::vector<std::vector<RowSource>> m_work;
    FaceBandMaker m_maker;
    const uint32_t m_stripWidth;
    BandQueue m_out;              // finished bands, for the uploading thread
    BandQueue m_awaitingMipRows;  // decoded bands, for AddMipRowsApart
    const bool m_mipRowsApart;
    std::atomic<unsigned> m_decoding;
    std::atomic<bool> m_failed{false};
    mutable std::mutex m_failureMutex;
    std::string m_failure;
    WorkerThreads m_workers;  // joined by the destructor before anything else goes
};

// A strip on its way to the faces, as StreamStrip puts it together: its
// full size's stream, perhaps a first look's, and what the load needs to
// know of them.
struct StreamingStrip : public StreamedFaces {
    uint32_t FaceSide() const override { return side; }
    unsigned Faces() const override { return faces; }
    uint32_t ReducedBy() const override { return scale; }
    bool OpeningRows(uint32_t* first, uint32_t* end) const override {
        *first = openingRows[0];
        *end = openingRows[1];
        return *end > *first;
    }
    FaceStream* FirstLook() override { return firstLook.get(); }
    FaceStream& Full() override { return *full; }
    bool Failed() const override { return full->Failed() || (firstLook && firstLook->Failed()); }
    std::string Failure() const override {
        if (full->Failed()) return full->Failure();
        return firstLook && firstLook->Failed() ? firstLook->Failure() : std::string();
    }
    const std::vector<orv::image::PropertyItem>& Properties() const override { return properties; }

    uint32_t side = 0;
    unsigned faces = 0;  // bit f: face f lies inside the strip
    uint32_t scale = 1;
    uint32_t openingRows[2] = {0, 0};
    std::vector<orv::image::PropertyItem> properties;
    std::vector<orv::image::JpegRun> runs;  // what the parallel decoders read; outlives them
    std::unique_ptr<StripFaceStream> firstLook;
    std::unique_ptr<StripFaceStream> full;
};

unsigned FacesInside(uint32_t side, uint32_t width) {
    unsigned faces = 0;
    for (unsigned f = 0; f < 6; ++f) {
        if (uint64_t(f + 1) * side <= width) faces |= 1u << f;
    }
    return faces;
}

// The share of a face's rows, from its middle out, that the opening view
// shows while it swings in (a half-angle of up to 30 degrees, in a window
// up to twice as wide as high, from 45 degrees aside): they decode first.
constexpr double kOpeningRowsFrom = 0.15, kOpeningRowsTo = 0.85;

// Decoders of the strip's runs between restart markers, when it has them:
// two threads, each beginning at the middle of the strip and working out
// from it, so that the rows the opening view needs come first.
std::vector<std::vector<RowSource>> RunDecoders(const EncodedSource& source, uint32_t scale, unsigned threads,
                                                uint32_t bandRows, StreamingStrip* strip) {
    orv::memory::MappedRegion file;
    std::string why;
    if (threads < 2 || source.path.empty() || !file.Map(source.path, source.offset, source.length, &why)) return {};
    strip->runs = orv::image::SplitJpegAtRestarts(file.Data(), file.Size(), {kOpeningRowsFrom, 0.5, kOpeningRowsTo},
                                                    bandRows * scale);
    if (strip->runs.size() < 2) return {};
    std::vector<RowSource> sources;
    for (const orv::image::JpegRun& run : strip->runs) {
        auto decoder = orv::image::OpenRowDecoder(EncodedSource::Memory(run.bytes.get(), run.size),
                                                  [scale](uint32_t, uint32_t) { return scale; });
        if (decoder->LastStatus() != orv::image::Status::Ok) return {};
        sources.push_back({std::move(decoder), run.firstRow / scale, (run.rows + scale - 1) / scale, run.skipRows / scale});
    }
    // The boundary nearest the middle: one thread works up from it, the
    // other down.
    const uint32_t middle = sources.back().firstRow + sources.back().rows;
    size_t below = 1;
    for (size_t i = 1; i < sources.size(); ++i) {
        const auto distance = [&](size_t at) { return std::abs(int64_t(sources[at].firstRow) - int64_t(middle / 2)); };
        if (distance(i) < distance(below)) below = i;
    }
    strip->openingRows[0] = sources[below - 1].firstRow;
    strip->openingRows[1] = sources[below].firstRow + sources[below].rows;
    std::vector<std::vector<RowSource>> work(2);
    for (size_t i = below; i-- > 0;) work[0].push_back(std::move(sources[i]));
    for (size_t i = below; i < sources.size(); ++i) work[1].push_back(std::move(sources[i]));
    return work;
}

}  // namespace

uint32_t ScaleForBudget(uint32_t side, bool mipmaps, uint64_t budget) {
    return FirstReductionThatFits(
        [&](uint32_t scale) { return FaceTextureBytes((side + scale - 1) / scale, mipmaps) <= budget; });
}

std::unique_ptr<StreamedFaces> StreamStrip(const EncodedSource& source, const StreamSettings& settings,
                                           std::string* reason) {
    reason->clear();
    // Only these decode by rows; any other is decoded whole, once, elsewhere.
    const orv::image::EncodedFormat format = orv::image::FormatOfSource(source);
    if (format != orv::image::EncodedFormat::Jpeg && format != orv::image::EncodedFormat::Png) return nullptr;
    const unsigned threads = std::max(1u, settings.threads);
    const uint64_t budget = settings.memoryBudget;
    uint32_t scale = 1;
    auto decoder = orv::image::OpenRowDecoder(source, [&](uint32_t, uint32_t height) {
        return scale = ScaleForBudget(height, settings.mipmaps, budget);
    });
    if (decoder->LastStatus() != orv::image::Status::Ok) {
        *reason = decoder->LastMessage();
        return nullptr;
    }
    if (!decoder->Streams()) return nullptr;  // it would be decoded whole anyway: the caller does that
    const uint32_t side = decoder->Height(), width = decoder->Width();
    if (decoder->Scale() != scale) scale = decoder->Scale();
    if (settings.mipmaps && !IsPowerOfTwo(side) && side <= kLargestWholeFace &&
        uint64_t(side) * decoder->FullWidth() / scale <= orv::image::kMaxImagePixels) {
        return nullptr;  // such faces go up whole, with gluBuild2DMipmaps making their levels
    }

    auto strip = std::make_unique<StreamingStrip>();
    strip->side = side;
    strip->faces = FacesInside(side, width);
    strip->scale = scale;
    strip->properties = decoder->Properties();
    const bool jpeg = decoder->Format() == orv::image::EncodedFormat::Jpeg;

    const uint32_t bandRows = FaceBandMaker(side, settings.mipmaps).BandRows();
    std::vector<std::vector<RowSource>> work;
    if (jpeg) work = RunDecoders(source, scale, threads, bandRows, strip.get());
    const bool longLoad = uint64_t(width) * side > settings.firstLookPixels;
    // A strip that cannot be cut at restart markers decodes in file order, a
    // long time before the rows the opening view needs. With a core to
    // spare, a first look comes first, decoded beside the full size at an
    // eighth of it (the faces' level 3). It costs nearly a whole decode of
    // its own (the entropy decoding is all of the file at any scale): on two
    // cores it slows the full size by about as much as it brings the first
    // frame forward, so there the full size shows once the opening view's
    // rows are in. With runs, those rows decode first.
    if (work.empty() && jpeg && scale == 1 && longLoad && side % 8 == 0 && threads >= kThreadsForFirstLook) {
        auto look = orv::image::OpenRowDecoder(source, [](uint32_t, uint32_t) { return 8; });
        if (look->LastStatus() == orv::image::Status::Ok && look->Height() == side / 8) {
            const uint32_t lookWidth = look->Width();
            std::vector<std::vector<RowSource>> work(1);
            const uint32_t lookRows = look->Height();
            work[0].push_back({std::move(look), 0, lookRows, 0});
            strip->firstLook =
                std::make_unique<StripFaceStream>(std::move(work), side, lookWidth, settings.mipmaps, 3, 1);
        }
    }

    if (work.empty()) {
        strip->runs.clear();
        work.emplace_back();
        work[0].push_back({std::move(decoder), 0, side, 0});
        if (longLoad && !strip->firstLook) {
            strip->openingRows[0] = uint32_t(side * kOpeningRowsFrom);
            strip->openingRows[1] = uint32_t(std::ceil(side * kOpeningRowsTo));
        }
    } else if (!longLoad) {
        strip->openingRows[0] = strip->openingRows[1] = 0;  // shown when complete, as any short load
    }
    strip->full = std::make_unique<StripFaceStream>(std::move(work), side, width, settings.mipmaps, 0, threads);
    return strip;
}

}  // namespace orv::panorama
