/*
 * Reads and writes the viewer's stored preferences (mipmaps, per-camera lens nudges, video
 * looping) and gathers them with the machine's limits into the settings a panorama is streamed
 * with; each call goes to the settings store again rather than caching anything.
 */
#include "document/DocumentPreferences.h"

namespace orv::document {

bool MipmapsPreferred(orv::settings::SettingsSource& settings) {
    // Mipmaps are on unless the stored value is zero: a missing setting reads as 1.
    return orv::settings::CMSettingsStore(settings).GetDword("EnableMipmaps", 1) != 0;
}

orv::panorama::StreamSettings StreamSettingsOf(orv::settings::SettingsSource& settings,
                                               const orv::process::MachineLimits& limits) {
    orv::panorama::StreamSettings streaming;
    streaming.mipmaps = MipmapsPreferred(settings);
    streaming.memoryBudget = limits.memoryBudget;
    streaming.threads = limits.threads;
    // The nudges are parsed once here and shared read-only through the stream settings.
    streaming.lensNudges = std::make_shared<const orv::panorama::LensNudges>(LensNudgesPreferred(settings));
    return streaming;
}

orv::panorama::LensNudges LensNudgesPreferred(orv::settings::SettingsSource& settings) {
    const std::u16string stored = orv::settings::CMSettingsStore(settings).GetString("LensNudges", u"");
    // The table is ASCII (a camera's model is printable ASCII): anything else
    // spoils its line, which is then left out.
    std::string text;
    // Each UTF-16 unit below 0x80 keeps its byte, and every other unit becomes 0x01, so the parser
    // sees a plain byte string.
    for (char16_t c : stored) text += c < 0x80 ? char(c) : '\x01';
    return orv::panorama::LensNudges::FromText(text);
}

void SetLensNudgePreferred(orv::settings::SettingsSource& settings, const std::string& model,
                           const orv::panorama::LensNudge& nudge) {
    // The stored table is read back and only the one model's entry replaced, so other models'
    // nudges survive.
    orv::panorama::LensNudges nudges = LensNudgesPreferred(settings);
    nudges.Set(model, nudge);
    // UTF-16LE with its terminating NUL.
    std::vector<uint8_t> bytes;
    // Widening each ASCII byte with a zero high byte gives UTF-16LE; the appended '\0' becomes the
    // two-byte terminator.
    for (char c : nudges.Text() + '\0') {
        bytes.push_back(uint8_t(c));
        bytes.push_back(0);
    }
    orv::settings::WriteSetting(settings.Registry(), "LensNudges", orv::reg::kString, bytes);
}

bool VideoLoopPreferred(orv::settings::SettingsSource& settings) {
    return orv::settings::CMSettingsStore(settings).GetDword("LoopVideo", 0) != 0;
}

void SetVideoLoopPreferred(orv::settings::SettingsSource& settings, bool loop) {
    // The DWORD is written as four little-endian bytes, so true is stored as 1 and false as 0.
    orv::settings::WriteSetting(settings.Registry(), "LoopVideo", orv::reg::kDword, {loop ? uint8_t(1) : uint8_t(0), 0, 0, 0});
}

}  // namespace orv::document
