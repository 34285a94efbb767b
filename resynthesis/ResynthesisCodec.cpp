/*
 * Turns a ResynthesisAnalysis into one GZIP stream and back. Encoding checks fitsFormat,
 * serialises a 32-byte little-endian header and per-frame records with buildPayload, then deflates
 * them in a single call. Decoding runs in a fixed order: decompressPayload bounds the stored size,
 * walks the GZIP header itself, inflates the raw deflate data in chunks under a size limit and
 * checks the trailer's CRC-32 and length. parsePayload then validates every header field and frame
 * count before it decodes the quantised ratios and amplitudes. On any failure the output is
 * cleared and one error sentence is left.
 */
#include "resynthesis/ResynthesisCodec.h"

#include "resynthesis/ResynthesisLimits.h"

#include <zlib.h>

#include <array>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace tormeldrizzek
{
namespace
{
// The version is written as the first payload byte and must match exactly on decode; partialCap is
// stored too and must match, which bounds each frame's peak count.
constexpr int formatVersion = 1;
constexpr int partialCap = 512;
// These limits bound what decoding reserves from header counts: at most 4097 offsets and 2^21
// ratios and amplitudes.
constexpr std::uint32_t maxFrames = 4096;
constexpr std::uint32_t maxPeaks = 0x200000;
// Header layout: version u8, a zero byte, cap u16, frames u32, f0 f64, hop f64, sample rate f32,
// peak count u32, so 1+1+2+4+8+8+4+4 = 32 bytes.
constexpr std::size_t headerBytes = 32;
constexpr std::size_t maxStoredBytes = 8388608;    // 8 MiB
constexpr std::size_t maxInflatedBytes = 16777216; // 16 MiB
// Inflation reads this many bytes at a time, and the inflated limit is checked before each chunk
// is appended.
constexpr std::size_t inflateChunk = 16384;

// Ratios span 2^-8 .. 2^12 times the fundamental in 65535 equal steps of 20/65535 octave.
constexpr double ratioOctaves = 20.0;
// Worked example: ratio 1 gives (0 + 8) / 20 * 65535 = 26214; ratio 2 gives 9 / 20 * 65535 =
// 29490.75, stored as 29491.
constexpr double ratioLowestOctave = -8.0;
constexpr double ratioSteps = 65535.0;
// Amplitudes span -96 .. 0 dB in 254 steps; code 0 is silence.
constexpr double amplitudeFloorDb = -96.0;
// Code 1 is -96 dB and code 255 is 0 dB, each step 96 / 254, about 0.378 dB.
constexpr double amplitudeSteps = 254.0;

// RFC 1952's CRC-32: reflected polynomial 0xEDB88320, one table lookup per byte.
constexpr std::array<std::uint32_t, 256> makeCrcTable()
{
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n)
    {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> crcTable = makeCrcTable();

std::uint32_t crc32Of(const std::uint8_t* data, std::size_t size) noexcept
{
    // Starting from all ones and inverting at the end gives the CRC-32 value that a GZIP trailer
    // stores, so decompressPayload can compare it directly.
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i)
        c = crcTable[(c ^ data[i]) & 0xFFu] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

std::uint16_t encodeRatio(float ratio) noexcept
{
    // Zero, negative and NaN ratios all fail this test and get code 0, which decodes to 2^-8 times
    // the fundamental, not to silence.
    if (!(ratio > 0.0f))
        return 0;
    const double q = std::round(((double) std::log2(ratio) - ratioLowestOctave) / ratioOctaves * ratioSteps);
    // Out-of-range ratios clamp to the ends: anything at or above 4096 times the fundamental
    // stores 65535.
    return (std::uint16_t)(q < 0.0 ? 0.0 : (q > ratioSteps ? ratioSteps : q));
}

float decodeRatio(std::uint32_t code) noexcept
{
    return (float) std::exp2((double) code / ratioSteps * ratioOctaves + ratioLowestOctave);
}

std::uint8_t encodeAmplitude(float amplitude) noexcept
{
    if (!(amplitude > 0.0f))
        return 0;
    // Levels are clamped to -96..0 dB, so every positive amplitude gets a code of at least 1, and
    // code 0 stays for zero, negative or NaN input.
    double db = 20.0 * std::log10((double) amplitude);
    db = db < amplitudeFloorDb ? amplitudeFloorDb : (db > 0.0 ? 0.0 : db);
    return (std::uint8_t)(1 + std::lround((db - amplitudeFloorDb) / -amplitudeFloorDb * amplitudeSteps));
}

float decodeAmplitude(std::uint8_t code) noexcept
{
    if (code == 0)
        return 0.0f;
    // This is the inverse of encodeAmplitude: code 128 gives 127 * 96 / 254 - 96 = -48 dB, an
    // amplitude of about 0.004.
    const double db = (double) (code - 1) * -amplitudeFloorDb / amplitudeSteps + amplitudeFloorDb;
    return (float) std::pow(10.0, db / 20.0);
}

// --- little-endian writing and reading ---

void putU8(std::vector<std::uint8_t>& out, unsigned v)
{
    out.push_back((std::uint8_t) v);
}

void putU16(std::vector<std::uint8_t>& out, unsigned v)
{
    out.push_back((std::uint8_t)(v & 0xFFu));
    out.push_back((std::uint8_t)((v >> 8) & 0xFFu));
}

void putU32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        out.push_back((std::uint8_t)((v >> (8 * k)) & 0xFFu));
}

void putU64(std::vector<std::uint8_t>& out, std::uint64_t v)
{
    for (int k = 0; k < 8; ++k)
        out.push_back((std::uint8_t)((v >> (8 * k)) & 0xFFu));
}

void putF64(std::vector<std::uint8_t>& out, double v)
{
    std::uint64_t bits;
    // The bit pattern is copied through memcpy, and putU64 writes it least significant byte first,
    // whatever the host's byte order.
    std::memcpy(&bits, &v, sizeof bits);
    putU64(out, bits);
}

void putF32(std::vector<std::uint8_t>& out, float v)
{
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    putU32(out, bits);
}

std::uint32_t getLE(const std::uint8_t* p, int bytes) noexcept
{
    std::uint32_t v = 0;
    // The bytes are read from the highest address down, so p[0] ends up as the lowest byte;
    // callers pass 2 or 4.
    for (int k = bytes - 1; k >= 0; --k)
        v = (v << 8) | p[k];
    return v;
}

std::uint64_t getU64(const std::uint8_t* p) noexcept
{
    // The value is read as two 32-bit reads with the low word first, matching putU64.
    return (std::uint64_t) getLE(p, 4) | ((std::uint64_t) getLE(p + 4, 4) << 32);
}

double getF64(const std::uint8_t* p) noexcept
{
    const std::uint64_t bits = getU64(p);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

float getF32(const std::uint8_t* p) noexcept
{
    const std::uint32_t bits = getLE(p, 4);
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

bool allFinite(const std::vector<float>& values) noexcept
{
    for (float v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

bool fitsFormat(const ResynthesisAnalysis& a) noexcept
{
    const auto& offsets = a.frameOffsets;
    // Peaks can only be written inside frame records, so peaks with no frames cannot be stored; a
    // completely empty analysis passes and encodes zero frames.
    if (offsets.empty() && (!a.ratios.empty() || !a.amplitudes.empty()))
        return false;
    // frameOffsets holds one more entry than there are frames, so maxFrames frames allow maxFrames
    // + 1 offsets.
    if (offsets.size() > (std::size_t) maxFrames + 1)
        return false;
    if (a.ratios.size() != a.amplitudes.size() || a.ratios.size() > maxPeaks)
        return false;
    if (!std::isfinite(a.f0Hz) || !std::isfinite(a.hopSeconds) || !std::isfinite(a.sampleRate))
        return false;
    if (!offsets.empty())
    {
        // A first offset other than 0 would store peaks that no frame record holds, a block
        // the decoder refuses; refuse it here instead of reporting success.
        if (offsets.front() != 0 || offsets.back() != a.ratios.size())
            return false;
        // Offsets must never decrease, and each frame's span must be at most partialCap, the cap
        // the decoder enforces on every frame's 16-bit count.
        for (std::size_t f = 1; f < offsets.size(); ++f)
            if (offsets[f] < offsets[f - 1] || offsets[f] - offsets[f - 1] > (std::uint32_t) partialCap)
                return false;
    }
    return allFinite(a.ratios) && allFinite(a.amplitudes);
}

std::vector<std::uint8_t> buildPayload(const ResynthesisAnalysis& a)
{
    // A non-empty offsets list of n + 1 entries describes n frames; fitsFormat has already bounded
    // n.
    const std::uint32_t frames = a.frameOffsets.empty() ? 0u : (std::uint32_t) a.frameOffsets.size() - 1u;
    std::vector<std::uint8_t> out;
    // Each frame costs a 2-byte count and each peak 3 bytes (a 2-byte ratio delta and a 1-byte
    // amplitude), so the reserve equals the payload size.
    out.reserve(headerBytes + frames * 2 + a.ratios.size() * 3);

    putU8(out, formatVersion);
    // This byte is always zero; parsePayload never reads it.
    putU8(out, 0);
    putU16(out, partialCap);
    putU32(out, frames);
    putF64(out, a.f0Hz);
    putF64(out, a.hopSeconds);
    // The rate is stored as a float, so decoding returns it rounded to single precision.
    putF32(out, (float) a.sampleRate);
    putU32(out, (std::uint32_t) a.ratios.size());

    for (std::uint32_t f = 1; f <= frames; ++f)
    {
        const std::uint32_t begin = a.frameOffsets[f - 1], end = a.frameOffsets[f];
        // Ratio codes are stored as differences from the previous code, starting from 0 in each
        // frame. For example, codes 26214 then 29491 store 26214 and 3277. The decoder rejects
        // running sums above 65535, so a block decodes only where the codes in a frame do not
        // decrease.
        putU16(out, end - begin);
        unsigned previous = 0;
        for (std::uint32_t p = begin; p < end; ++p)
        {
            const unsigned code = encodeRatio(a.ratios[p]);
            putU16(out, (code - previous) & 0xFFFFu);
            previous = code;
        }
        // A frame's amplitude codes follow all of its ratio deltas, one byte each.
        for (std::uint32_t p = begin; p < end; ++p)
            putU8(out, encodeAmplitude(a.amplitudes[p]));
    }
    return out;
}

// One GZIP member (zlib's default level, 15-bit window with the GZIP wrapper).
juce::MemoryBlock gzip(const std::vector<std::uint8_t>& payload)
{
    // Window bits of 31 (15 plus 16) make zlib write a GZIP wrapper; 8 is the memory level.
    z_stream zs{};
    if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};

    std::vector<std::uint8_t> out;
    try
    {
        // deflateBound is the most a finished deflate of this input can produce, so the single
        // Z_FINISH call below has room to complete.
        out.resize(deflateBound(&zs, (uLong) payload.size()) + 32);
    }
    catch (const std::bad_alloc&)
    {
        deflateEnd(&zs);
        return {};
    }
    zs.next_in = const_cast<Bytef*>(payload.data());
    zs.avail_in = (uInt) payload.size();
    zs.next_out = out.data();
    zs.avail_out = (uInt) out.size();
    const int rc = deflate(&zs, Z_FINISH);
    const std::size_t written = out.size() - zs.avail_out;
    deflateEnd(&zs);
    // Any result other than Z_STREAM_END yields an empty block, the same signal the encoder gives
    // for an unfit analysis.
    if (rc != Z_STREAM_END)
        return {};
    return juce::MemoryBlock(out.data(), written);
}

// Length of the RFC 1952 member header at the start of `data`, or 0 when it is malformed.
// The header is walked here and the deflate data inflated raw, so that the trailer is checked
// by our own code from the end of the block rather than by zlib on the way.
std::size_t gzipHeaderLength(const std::uint8_t* data, std::size_t size) noexcept
{
    constexpr std::uint8_t fhcrc = 0x02, fextra = 0x04, fname = 0x08, fcomment = 0x10, reserved = 0xE0;
    // The caller checks the magic bytes; here byte 2 must be method 8 (deflate) and no reserved
    // flag bit may be set.
    if (size < 10 || data[2] != 8 || (data[3] & reserved) != 0)
        return 0;
    const std::uint8_t flags = data[3];
    std::size_t pos = 10;
    if ((flags & fextra) != 0)
    {
        // pos never passes size, so size - pos cannot underflow, and comparing the remainder
        // avoids overflow in pos + extra.
        if (size - pos < 2)
            return 0;
        const std::size_t extra = getLE(data + pos, 2);
        pos += 2;
        if (size - pos < extra)
            return 0;
        pos += extra;
    }
    // The file name comes first, then the comment, each a zero-terminated string; a string that
    // runs to the end of the block makes the header malformed.
    for (std::uint8_t field : { fname, fcomment })
    {
        if ((flags & field) == 0)
            continue;
        while (pos < size && data[pos] != 0)
            ++pos;
        if (pos == size)
            return 0;
        ++pos;
    }
    if ((flags & fhcrc) != 0)
    {
        if (size - pos < 2)
            return 0;
        // The two-byte header CRC is skipped, not verified.
        pos += 2;
    }
    return pos;
}

// Checks on the stored block, inflation and the trailer check; the payload or a sentence.
bool decompressPayload(const juce::MemoryBlock& blob, std::vector<std::uint8_t>& payload, juce::String& error)
{
    const auto* data = static_cast<const std::uint8_t*>(blob.getData());
    const std::size_t size = blob.getSize();
    if (size == 0)
    {
        error = "The analysis data is empty.";
        return false;
    }
    if (size > maxStoredBytes)
    {
        error = "The analysis data is larger than the format allows.";
        return false;
    }
    // The 20-byte minimum covers the fixed 10-byte header and the 8-byte trailer, so the trailer
    // reads at size - 8 stay inside the block.
    if (size < 20 || data[0] != 0x1F || data[1] != 0x8B)
    {
        error = "The analysis data is not a valid Resynthesis blob.";
        return false;
    }

    const juce::String notInflated = "The analysis data could not be decompressed.";
    const std::size_t header = gzipHeaderLength(data, size);
    if (header == 0)
    {
        error = notInflated;
        return false;
    }

    z_stream zs{};
    // Negative window bits make zlib inflate raw deflate data with no wrapper, since the header
    // was walked above and the trailer is checked below.
    if (inflateInit2(&zs, -15) != Z_OK)
    {
        error = notInflated;
        return false;
    }
    zs.next_in = const_cast<Bytef*>(data + header);
    zs.avail_in = (uInt) (size - header);

    bool ok = true;
    try
    {
        payload.clear();
        payload.reserve(256);
        std::array<std::uint8_t, inflateChunk> chunk;
        bool ended = false;
        // Each round is one read of up to 16 KiB; a read that yields nothing ends the loop,
        // whether the member ended or the block ran out (the trailer check then tells).
        while (!ended)
        {
            zs.next_out = chunk.data();
            zs.avail_out = (uInt) chunk.size();
            const int rc = inflate(&zs, Z_NO_FLUSH);
            // Z_BUF_ERROR only means no progress was possible, for example when the input ran out
            // before the stream ended; the loop then stops because produced is 0, not as an error.
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
            {
                error = notInflated;
                ok = false;
                break;
            }
            ended = rc == Z_STREAM_END;
            const std::size_t produced = chunk.size() - zs.avail_out;
            if (produced == 0)
                break;
            // The limit is checked before appending, so the payload never grows past 16 MiB.
            if (payload.size() + produced > maxInflatedBytes)
            {
                error = "The analysis data expands beyond the format limit.";
                ok = false;
                break;
            }
            payload.insert(payload.end(), chunk.data(), chunk.data() + produced);
        }
    }
    catch (const std::bad_alloc&)
    {
        error = notInflated;
        ok = false;
    }
    inflateEnd(&zs);
    if (!ok)
        return false;

    // This check also catches a stream that inflated to nothing or ended early, before
    // parsePayload reads its fixed header.
    if (payload.size() < headerBytes)
    {
        error = "The analysis data is truncated.";
        return false;
    }
    // The trailer is taken from the block's last 8 bytes, not from where inflation stopped, so
    // extra bytes after the member make the check fail unless they happen to form a matching
    // trailer.
    const std::uint32_t storedCrc = getLE(data + size - 8, 4);
    const std::uint32_t storedSize = getLE(data + size - 4, 4);
    if (storedSize != (std::uint32_t) payload.size() || storedCrc != crc32Of(payload.data(), payload.size()))
    {
        error = "The analysis data is truncated or corrupt.";
        return false;
    }
    return true;
}

// Header and frame records, each count checked before it is trusted.
bool parsePayload(const std::vector<std::uint8_t>& payload, ResynthesisAnalysis& out, juce::String& error)
{
    const std::uint8_t* p = payload.data();
    const std::size_t size = payload.size();

    // decompressPayload refused payloads shorter than headerBytes, so these fixed offsets stay in
    // range.
    const int version = p[0];
    const int cap = (int) getLE(p + 2, 2);
    const std::uint32_t frames = getLE(p + 4, 4);
    const double f0 = getF64(p + 8);
    const double hop = getF64(p + 16);
    const float rate = getF32(p + 24);
    const std::uint32_t peaks = getLE(p + 28, 4);

    if (version != formatVersion)
    {
        error = "Unsupported Resynthesis format version " + juce::String(version) + ".";
        return false;
    }
    if (cap != partialCap)
    {
        error = "The analysis uses an unsupported partial cap.";
        return false;
    }
    if (frames > maxFrames)
    {
        error = "The analysis has more frames than the format allows.";
        return false;
    }
    if (peaks > maxPeaks)
    {
        error = "The analysis has more partials than the format allows.";
        return false;
    }
    if (!std::isfinite(hop) || hop <= 0.0)
    {
        error = "The analysis has an invalid hop time.";
        return false;
    }
    // The fundamental must lie within the root range from ResynthesisLimits, a check that applies
    // only on decode.
    if (!std::isfinite(f0) || f0 < resynthesisLowestRootHz || f0 > resynthesisHighestRootHz)
    {
        error = "The analysis has an invalid fundamental.";
        return false;
    }
    if (!std::isfinite(rate) || rate <= 0.0f)
    {
        error = "The analysis has an invalid sample rate.";
        return false;
    }

    std::vector<float> ratios, amplitudes;
    std::vector<std::uint32_t> offsets;
    // These reserves use counts that the limits above have already bounded.
    ratios.reserve(peaks);
    amplitudes.reserve(peaks);
    offsets.reserve((std::size_t) frames + 1);
    // Offsets start with 0 only when there are frames, matching an encoder that writes zero frames
    // for empty offsets.
    if (frames > 0)
        offsets.push_back(0);

    std::size_t pos = headerBytes;
    std::uint32_t total = 0;
    for (std::uint32_t i = 1; i <= frames; ++i)
    {
        const juce::String endsInFrame = "The analysis ends in the middle of frame " + juce::String(i) + ".";
        // pos never exceeds size, so the remaining length is computed without underflow.
        if (size - pos < 2)
        {
            error = endsInFrame;
            return false;
        }
        const std::uint32_t n = getLE(p + pos, 2);
        pos += 2;
        if (n > (std::uint32_t) partialCap)
        {
            error = "Frame " + juce::String(i) + " has more peaks than the format allows.";
            return false;
        }
        // A frame needs 3 bytes per peak: 2 for its ratio delta and 1 for its amplitude.
        if (size - pos < 3 * (std::size_t) n)
        {
            error = endsInFrame;
            return false;
        }
        std::uint32_t sum = 0;
        for (std::uint32_t k = 0; k < n; ++k)
        {
            const std::uint32_t delta = getLE(p + pos + 2 * k, 2);
            // The running sum is the ratio code itself; writing the test as 65535 - sum keeps it
            // from wrapping while it rejects any sum above 65535.
            if (delta > 65535u - sum)
            {
                error = "Frame " + juce::String(i) + " has a ratio code outside the format range.";
                return false;
            }
            sum += delta;
            ratios.push_back(decodeRatio(sum));
        }
        pos += 2 * (std::size_t) n;
        for (std::uint32_t k = 0; k < n; ++k)
            amplitudes.push_back(decodeAmplitude(p[pos + k]));
        pos += n;

        total += n;
        // Checking after every frame stops a stream as soon as it passes the header's count; with
        // at most 4096 frames of 512 peaks each, total cannot overflow.
        if (total > peaks)
        {
            error = "The analysis partial count does not match its header.";
            return false;
        }
        offsets.push_back(total);
    }
    if (total != peaks)
    {
        error = "The analysis partial count does not match its header.";
        return false;
    }
    // Every payload byte must belong to a frame record.
    if (pos != size)
    {
        error = "The analysis has trailing data.";
        return false;
    }

    // out is written only after the whole payload has parsed, so an earlier failure leaves it as
    // clearAnalysis set it.
    out.ratios = std::move(ratios);
    out.amplitudes = std::move(amplitudes);
    out.frameOffsets = std::move(offsets);
    out.f0Hz = f0;
    out.hopSeconds = hop;
    out.sampleRate = (double) rate;
    return true;
}

void clearAnalysis(ResynthesisAnalysis& a)
{
    a.ratios.clear();
    a.amplitudes.clear();
    a.frameOffsets.clear();
    a.f0Hz = 0.0;
    a.hopSeconds = 0.0;
    a.sampleRate = 0.0;
}
} // namespace

juce::MemoryBlock encodeResynthesisAnalysis(const ResynthesisAnalysis& analysis)
{
    // An unfit analysis, an allocation failure and a zlib failure inside gzip all return an empty
    // block.
    if (!fitsFormat(analysis))
        return {};
    try
    {
        return gzip(buildPayload(analysis));
    }
    catch (const std::bad_alloc&)
    {
        return {};
    }
}

bool decodeResynthesisAnalysis(const juce::MemoryBlock& blob, ResynthesisAnalysis& out, juce::String& error)
{
    // Clearing first means out never keeps a previous analysis when decoding fails early.
    clearAnalysis(out);
    error.clear();

    std::vector<std::uint8_t> payload;
    if (!decompressPayload(blob, payload, error))
        return false;
    try
    {
        if (parsePayload(payload, out, error))
            return true;
    }
    catch (const std::bad_alloc&)
    {
        // The arrays are reserved from header counts that the limits bound to a few MiB; a
        // machine that cannot spare them gets the generic sentence rather than a crash.
        error = "The analysis data could not be decompressed.";
    }
    // Reached when parsing fails or throws, so every false return leaves out empty.
    clearAnalysis(out);
    return false;
}

} // namespace tormeldrizzek
