/*
 * Checks the encoder and decoder of ResynthesisAnalysis against streams the tests build
 * themselves. zlib is called directly to inflate what the encoder writes and to deflate hand-made
 * payloads, and little-endian writers lay out the 32-byte header and the frame records byte by
 * byte. The tests cover the exact golden bytes, round trips within one quantisation step, clamping
 * of out-of-range values and the analyses the encoder refuses. The decoder's sentences are checked
 * layer by layer in the order it applies them: block size and magic, inflation and trailer,
 * expansion limit, header fields, then frame records. A seeded bit-flip run ends the file.
 */
#include "resynthesis/ResynthesisCodec.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

using namespace tormeldrizzek;

namespace
{
using Bytes = std::vector<std::uint8_t>;

// Inflates the whole gzip block in 64 KiB chunks until inflate stops returning Z_OK, and expects a
// clean Z_STREAM_END; a damaged stream ends the loop early with an error code and fails that
// expectation.
Bytes inflateAll(const juce::MemoryBlock& block)
{
    z_stream zs{};
    // A windowBits of 31 is 15 plus 16, which tells zlib to expect a gzip wrapper rather than a
    // raw zlib stream.
    EXPECT_EQ(inflateInit2(&zs, 31), Z_OK);
    zs.next_in = (Bytef*) block.getData();
    zs.avail_in = (uInt) block.getSize();
    Bytes out;
    std::vector<std::uint8_t> chunk(65536);
    int rc = Z_OK;
    while (rc == Z_OK)
    {
        zs.next_out = chunk.data();
        zs.avail_out = (uInt) chunk.size();
        rc = inflate(&zs, Z_NO_FLUSH);
        // Only the bytes inflate actually produced are kept: the chunk size minus what is still
        // free in it.
        out.insert(out.end(), chunk.data(), chunk.data() + (chunk.size() - zs.avail_out));
    }
    EXPECT_EQ(rc, Z_STREAM_END);
    inflateEnd(&zs);
    return out;
}

// Compresses a payload into a gzip block in a single Z_FINISH call, so tests can hand the decoder
// streams the codec itself would never write.
juce::MemoryBlock gzipBytes(const Bytes& payload, int level = Z_DEFAULT_COMPRESSION)
{
    z_stream zs{};
    deflateInit2(&zs, level, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    // The buffer is deflateBound plus 64 spare bytes, so the single Z_FINISH call should end the
    // stream; the expectation below checks that it did.
    std::vector<std::uint8_t> out(deflateBound(&zs, (uLong) payload.size()) + 64);
    zs.next_in = (Bytef*) payload.data();
    zs.avail_in = (uInt) payload.size();
    zs.next_out = out.data();
    zs.avail_out = (uInt) out.size();
    EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
    const size_t n = out.size() - zs.avail_out;
    deflateEnd(&zs);
    return juce::MemoryBlock(out.data(), n);
}

// Appends the low `width` bytes of v, least significant first, and drops any higher bits. For
// example, put(b, 26214, 2) appends 0x66 0x66.
void put(Bytes& b, std::uint64_t v, int width)
{
    for (int k = 0; k < width; ++k)
        b.push_back((std::uint8_t)(v >> (8 * k)));
}

void putF64(Bytes& b, double v)
{
    // memcpy carries the double's IEEE bit pattern into an integer without breaking aliasing
    // rules; the bits are then written little-endian.
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    put(b, bits, 8);
}

void putF32(Bytes& b, float v)
{
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    put(b, bits, 4);
}

// Mirrors the stored header. The defaults make a header that passes every check, with zero frames
// and zero peaks, so each case changes only the field it tests.
struct Header
{
    int version = 1;
    int cap = 512;
    std::uint32_t frames = 0;
    double f0 = 220.0;
    double hop = 512.0 / 48000.0;
    float rate = 48000.0f;
    std::uint32_t peaks = 0;
};

// Layout: version (1 byte), a reserved zero byte, cap (2), frame count (4), f0 (8), hop (8), rate
// (4), peak count (4), which adds up to 32 bytes.
Bytes header(const Header& h)
{
    Bytes b;
    put(b, (std::uint64_t) h.version, 1);
    put(b, 0, 1);
    put(b, (std::uint64_t) h.cap, 2);
    put(b, h.frames, 4);
    putF64(b, h.f0);
    putF64(b, h.hop);
    putF32(b, h.rate);
    put(b, h.peaks, 4);
    return b;
}

// The formulas of the stored form, written out independently of the codec.
unsigned ratioCode(float r)
{
    // Maps log2 of the ratio from -8..12 octaves onto 0..65535. Ratio 1 gives 8/20 × 65535 =
    // 26214; ratio 2 gives 29490.75, which rounds to 29491. One step is 24000/65535 ≈ 0.366 cents.
    const double q = std::round(((double) std::log2(r) + 8.0) / 20.0 * 65535.0);
    return (unsigned) std::clamp(q, 0.0, 65535.0);
}

unsigned amplitudeCode(float a)
{
    // Clamps the level to -96..0 dB and maps it onto codes 1..255. For 0.5: -6.02 dB gives
    // 89.98/96 × 254 = 238.07, which rounds to 238, plus 1 is 239. One step is 96/254 ≈ 0.378 dB.
    const double db = std::clamp(20.0 * std::log10((double) a), -96.0, 0.0);
    return (unsigned) (1 + std::lround((db + 96.0) / 96.0 * 254.0));
}

// Three peaks in frame 1 and none in frame 2; the offsets 0, 3, 3 mark those bounds.
ResynthesisAnalysis golden()
{
    ResynthesisAnalysis a;
    a.f0Hz = 220.0;
    a.hopSeconds = 512.0 / 48000.0;
    a.sampleRate = 48000.0;
    a.ratios = { 1.0f, 2.0f, 3.0f };
    a.amplitudes = { 1.0f, 0.5f, 0.1f };
    a.frameOffsets = { 0, 3, 3 };
    return a;
}

// Seeds the output with stale values and the error with "stale", so a failing decode is shown to
// clear every field and replace the message.
std::string decodeError(const juce::MemoryBlock& block)
{
    ResynthesisAnalysis out;
    out.f0Hz = 5.0;
    out.ratios = { 1.0f };
    juce::String error = "stale";
    const bool ok = decodeResynthesisAnalysis(block, out, error);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(out.ratios.empty() && out.amplitudes.empty() && out.frameOffsets.empty());
    EXPECT_EQ(out.f0Hz, 0.0);
    EXPECT_EQ(out.hopSeconds, 0.0);
    EXPECT_EQ(out.sampleRate, 0.0);
    return error.toStdString();
}

// Copies the bytes unchanged into a block.
juce::MemoryBlock withTrailer(Bytes stream)
{
    return juce::MemoryBlock(stream.data(), stream.size());
}
} // namespace

// Expects the gzip magic bytes first, then checks that the inflated payload matches a payload
// assembled by hand from the format's rules.
TEST(ResynthesisCodec, GoldenPayloadHasTheDocumentedBytes)
{
    const auto block = encodeResynthesisAnalysis(golden());
    ASSERT_FALSE(block.isEmpty());
    const auto* raw = static_cast<const std::uint8_t*>(block.getData());
    EXPECT_EQ(raw[0], 0x1F);
    EXPECT_EQ(raw[1], 0x8B);

    // Header: version 1, reserved 0, cap 512, F 2, f0, hop, rate, P 3.
    Bytes expected = header({ 1, 512, 2, 220.0, 512.0 / 48000.0, 48000.0f, 3 });
    // Frame 1: three peaks; codes 26214 (ratio 1), 29491 (2), 31408 (3) as deltas; amplitude
    // codes 255 (0 dB), 239 (-6.02 dB), 202 (-20 dB).
    put(expected, 3, 2);
    // Within a frame each ratio code is stored as its difference from the previous one; the first
    // is taken from zero, so it is the code itself.
    put(expected, 26214, 2);
    put(expected, 29491 - 26214, 2);
    put(expected, 31408 - 29491, 2);
    put(expected, 255, 1);
    put(expected, 239, 1);
    put(expected, 202, 1);
    // Frame 2: no peaks.
    put(expected, 0, 2);
    // The literal codes above agree with the format's formulas.
    EXPECT_EQ(ratioCode(1.0f), 26214u);
    EXPECT_EQ(ratioCode(2.0f), 29491u);
    EXPECT_EQ(ratioCode(3.0f), 31408u);
    EXPECT_EQ(amplitudeCode(1.0f), 255u);
    EXPECT_EQ(amplitudeCode(0.5f), 239u);
    EXPECT_EQ(amplitudeCode(0.1f), 202u);

    EXPECT_EQ(inflateAll(block), expected);
    // 32 header bytes, then frame 1 with a 2-byte count and three 3-byte records, then frame 2's
    // 2-byte count: 45 in all.
    EXPECT_EQ(expected.size(), 32u + (2 + 9) + 2);
}

TEST(ResynthesisCodec, RoundTripKeepsStructureWithinQuantisationSteps)
{
    // The fixed seed makes the run repeatable. The ranges span the full coded ranges: -8..12
    // octaves and -96..0 dB.
    std::mt19937 rng(1234);
    std::uniform_real_distribution<double> logRatio(-8.0, 12.0), db(-96.0, 0.0);
    std::uniform_int_distribution<int> peaksPerFrame(0, 40);

    ResynthesisAnalysis a;
    a.f0Hz = 137.5;
    a.hopSeconds = 1024.0 / 44100.0;
    a.sampleRate = 44100.0;
    a.frameOffsets.push_back(0);
    for (int f = 0; f < 60; ++f)
    {
        std::vector<float> frame;
        const int n = peaksPerFrame(rng);
        for (int k = 0; k < n; ++k)
            frame.push_back((float) std::exp2(logRatio(rng)));
        // Ratios are sorted within each frame because they are stored as non-negative deltas;
        // falling ratios would be out of range.
        std::sort(frame.begin(), frame.end());
        for (float r : frame)
        {
            a.ratios.push_back(r);
            a.amplitudes.push_back((float) std::pow(10.0, db(rng) / 20.0));
        }
        // Offsets are cumulative peak counts, so 60 frames give 61 offsets that start at 0.
        a.frameOffsets.push_back((std::uint32_t) a.ratios.size());
    }

    const auto block = encodeResynthesisAnalysis(a);
    ASSERT_FALSE(block.isEmpty());
    ResynthesisAnalysis b;
    juce::String error;
    ASSERT_TRUE(decodeResynthesisAnalysis(block, b, error)) << error;
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(b.frameOffsets, a.frameOffsets);
    EXPECT_DOUBLE_EQ(b.f0Hz, a.f0Hz);
    EXPECT_DOUBLE_EQ(b.hopSeconds, a.hopSeconds);
    EXPECT_DOUBLE_EQ(b.sampleRate, a.sampleRate);
    ASSERT_EQ(b.ratios.size(), a.ratios.size());
    for (size_t i = 0; i < a.ratios.size(); ++i)
    {
        // 0.19 is just over half a step on each scale (0.183 cents and 0.189 dB), the most that
        // rounding to the nearest code can lose.
        EXPECT_LE(std::abs(1200.0 * std::log2((double) b.ratios[i] / a.ratios[i])), 0.19) << i;
        EXPECT_LE(std::abs(20.0 * std::log10((double) b.amplitudes[i] / a.amplitudes[i])), 0.19) << i;
    }
}

TEST(ResynthesisCodec, ValuesOutsideTheCodedRangesAreLimited)
{
    ResynthesisAnalysis a = golden();
    // 0.001 lies below 2^-8 and both 5000 and 6000 lie above 2^12 = 4096. Both of the high ratios
    // clamp to code 65535, so the second delta is 0.
    a.ratios = { 0.001f, 5000.0f, 6000.0f };
    // 3 is above 0 dB and clamps to 1. 0 decodes back to exactly 0. 1e-9 is -180 dB and clamps to
    // the -96 dB floor.
    a.amplitudes = { 3.0f, 0.0f, 1e-9f };
    ResynthesisAnalysis b;
    juce::String error;
    ASSERT_TRUE(decodeResynthesisAnalysis(encodeResynthesisAnalysis(a), b, error)) << error;
    EXPECT_FLOAT_EQ(b.ratios[0], 1.0f / 256.0f);
    EXPECT_FLOAT_EQ(b.ratios[1], 4096.0f);
    EXPECT_FLOAT_EQ(b.ratios[2], 4096.0f);
    EXPECT_FLOAT_EQ(b.amplitudes[0], 1.0f);
    EXPECT_EQ(b.amplitudes[1], 0.0f);
    EXPECT_FLOAT_EQ(b.amplitudes[2], (float) std::pow(10.0, -4.8)); // floor of -96 dB
}

TEST(ResynthesisCodec, AnalysisWithoutFramesRoundTripsItsNumbers)
{
    ResynthesisAnalysis a;
    a.f0Hz = 300.0;
    a.hopSeconds = 0.01;
    a.sampleRate = 22050.0;
    const auto block = encodeResynthesisAnalysis(a);
    ASSERT_FALSE(block.isEmpty());
    // With no frames the payload is the 32-byte header and nothing more.
    EXPECT_EQ(inflateAll(block).size(), 32u);
    ResynthesisAnalysis b;
    juce::String error;
    ASSERT_TRUE(decodeResynthesisAnalysis(block, b, error));
    EXPECT_TRUE(b.frameOffsets.empty() && b.ratios.empty() && b.amplitudes.empty());
    EXPECT_EQ(b.f0Hz, 300.0);
    EXPECT_EQ(b.hopSeconds, 0.01);
    EXPECT_EQ(b.sampleRate, 22050.0);
}

TEST(ResynthesisCodec, EncoderRefusesAnalysesOutsideTheFormat)
{
    struct Case
    {
        const char* what;
        void (*damage)(ResynthesisAnalysis&);
    };
    const Case cases[] = {
        { "peaks without offsets", [](ResynthesisAnalysis& a) { a.frameOffsets.clear(); } },
        { "too many frames",
          [](ResynthesisAnalysis& a) {
              // 4098 offsets describe 4097 frames.
              a.frameOffsets.assign(4098, 0);
              a.ratios.clear();
              a.amplitudes.clear();
          } },
        { "arrays differ", [](ResynthesisAnalysis& a) { a.amplitudes.pop_back(); } },
        { "too many peaks",
          [](ResynthesisAnalysis& a) {
              // 2097153 is 0x200001 peaks. The offsets step by 512 so that no single frame breaks
              // the per-frame limit.
              a.ratios.assign(2097153, 1.0f);
              a.amplitudes.assign(2097153, 1.0f);
              a.frameOffsets.clear();
              for (std::uint32_t k = 0; k <= 4096; ++k)
                  a.frameOffsets.push_back(std::min<std::uint32_t>(k * 512, 2097153));
          } },
        { "f0 not finite", [](ResynthesisAnalysis& a) { a.f0Hz = NAN; } },
        { "hop not finite", [](ResynthesisAnalysis& a) { a.hopSeconds = INFINITY; } },
        { "rate not finite", [](ResynthesisAnalysis& a) { a.sampleRate = NAN; } },
        { "last offset wrong",
          [](ResynthesisAnalysis& a) {
              // Three peaks, but the last offset says two.
              a.frameOffsets = { 0, 2, 2 };
          } },
        { "offsets fall",
          [](ResynthesisAnalysis& a) {
              a.frameOffsets = { 0, 3, 1, 3 };
          } },
        { "first offset not 0",
          [](ResynthesisAnalysis& a) {
              a.frameOffsets = { 1, 3 };
          } },
        { "frame over 512 peaks",
          [](ResynthesisAnalysis& a) {
              a.ratios.assign(513, 1.0f);
              a.amplitudes.assign(513, 1.0f);
              a.frameOffsets = { 0, 513 };
          } },
        { "ratio not finite", [](ResynthesisAnalysis& a) { a.ratios[1] = NAN; } },
        { "amplitude not finite", [](ResynthesisAnalysis& a) { a.amplitudes[2] = INFINITY; } },
    };
    // Each case starts from the golden analysis, breaks one rule, and expects an empty block, the
    // encoder's only sign of refusal.
    for (const auto& c : cases)
    {
        ResynthesisAnalysis a = golden();
        c.damage(a);
        EXPECT_TRUE(encodeResynthesisAnalysis(a).isEmpty()) << c.what;
    }
    // Exactly 512 peaks in a frame is allowed.
    ResynthesisAnalysis full = golden();
    // 512 peaks in a single frame is the boundary, and it is accepted.
    full.ratios.assign(512, 1.0f);
    full.amplitudes.assign(512, 1.0f);
    full.frameOffsets = { 0, 512 };
    EXPECT_FALSE(encodeResynthesisAnalysis(full).isEmpty());
}

TEST(ResynthesisCodec, OuterLayerChecksGiveTheirSentences)
{
    EXPECT_EQ(decodeError({}), "The analysis data is empty.");

    // 8 MiB plus one byte, zero-filled apart from the gzip magic, so only its size can decide the
    // error.
    juce::MemoryBlock big(8388609, true);
    static_cast<std::uint8_t*>(big.getData())[0] = 0x1F;
    static_cast<std::uint8_t*>(big.getData())[1] = 0x8B;
    EXPECT_EQ(decodeError(big), "The analysis data is larger than the format allows.");
    // At exactly 8 MiB the size check passes, and the zero body then fails some later check.
    big.setSize(8388608);
    // Exactly 8 MiB passes the size check and fails later, at inflation.
    EXPECT_NE(decodeError(big), "The analysis data is larger than the format allows.");

    const auto valid = encodeResynthesisAnalysis(golden());
    // The first 19 bytes of a valid blob are refused with the same sentence as a wrong magic byte.
    juce::MemoryBlock shortBlock(valid.getData(), 19);
    EXPECT_EQ(decodeError(shortBlock), "The analysis data is not a valid Resynthesis blob.");
    juce::MemoryBlock wrongMagic = valid;
    static_cast<std::uint8_t*>(wrongMagic.getData())[1] = 0x8C;
    EXPECT_EQ(decodeError(wrongMagic), "The analysis data is not a valid Resynthesis blob.");
}

TEST(ResynthesisCodec, DamagedStreamsGiveTheirSentences)
{
    const auto valid = encodeResynthesisAnalysis(golden());
    const auto* raw = static_cast<const std::uint8_t*>(valid.getData());
    const Bytes bytes(raw, raw + valid.getSize());

    // Deflate data replaced by an invalid block type (BTYPE 11).
    Bytes broken = bytes;
    // Bytes 10 and 11 follow the 10-byte gzip header that zlib writes. 0xFF sets BFINAL and BTYPE
    // 11, a block type deflate does not define.
    broken[10] = 0xFF;
    broken[11] = 0xFF;
    EXPECT_EQ(decodeError(withTrailer(broken)), "The analysis data could not be decompressed.");

    // A GZIP header with an unknown compression method.
    Bytes badMethod = bytes;
    // Byte 2 of a gzip header is the compression method, and 8 is the only value that means
    // deflate.
    badMethod[2] = 7;
    EXPECT_EQ(decodeError(withTrailer(badMethod)), "The analysis data could not be decompressed.");

    // Bad CRC in the trailer.
    Bytes badCrc = bytes;
    // A gzip trailer is the CRC-32 of the payload followed by its length (ISIZE), each 4 bytes, so
    // the CRC begins 8 bytes from the end.
    badCrc[badCrc.size() - 8] ^= 0x01;
    EXPECT_EQ(decodeError(withTrailer(badCrc)), "The analysis data is truncated or corrupt.");

    // Wrong ISIZE.
    Bytes badSize = bytes;
    badSize[badSize.size() - 4] ^= 0x01;
    EXPECT_EQ(decodeError(withTrailer(badSize)), "The analysis data is truncated or corrupt.");

    // Trailing data: the trailer is read from the end of the block.
    Bytes trailing = bytes;
    // After 8 bytes are appended, the last 8 bytes read as the trailer are 0x55 filler and cannot
    // match.
    for (int k = 0; k < 8; ++k)
        trailing.push_back(0x55);
    EXPECT_EQ(decodeError(withTrailer(trailing)), "The analysis data is truncated or corrupt.");

    // A stream cut short: its last 8 bytes are no trailer.
    Bytes cut(bytes.begin(), bytes.end() - 5);
    // Cutting 5 bytes leaves the last 8 bytes straddling deflate data and part of the real
    // trailer.
    EXPECT_EQ(decodeError(withTrailer(cut)), "The analysis data is truncated or corrupt.");

    // A valid stream of fewer than 32 payload bytes.
    EXPECT_EQ(decodeError(gzipBytes(Bytes(31, 1))), "The analysis data is truncated.");
}

TEST(ResynthesisCodec, InflationStopsAtSixteenMebibytes)
{
    // A GZIP bomb: 17 MiB of zeros is about 17 KB stored.
    EXPECT_EQ(decodeError(gzipBytes(Bytes(17u << 20, 0), 9)), "The analysis data expands beyond the format limit.");
    // One byte over 16 MiB is enough to be refused.
    EXPECT_EQ(decodeError(gzipBytes(Bytes((16u << 20) + 1, 0), 9)),
              "The analysis data expands beyond the format limit.");
    // Exactly 16 MiB is inflated and then judged by its header (version 0 here).
    EXPECT_EQ(decodeError(gzipBytes(Bytes(16u << 20, 0), 9)), "Unsupported Resynthesis format version 0.");
}

TEST(ResynthesisCodec, HeaderChecksGiveTheirSentencesInOrder)
{
    struct Case
    {
        Header h;
        std::string error;
    };
    // Builds a header from the valid defaults with one change applied.
    auto with = [](auto change) {
        Header h;
        change(h);
        return h;
    };
    const Case cases[] = {
        { with([](Header& h) { h.version = 2; }), "Unsupported Resynthesis format version 2." },
        { with([](Header& h) {
              h.version = 2;
              // The version check comes before the cap check, so a bad cap does not change the
              // sentence.
              h.cap = 7;
          }),
          "Unsupported Resynthesis format version 2." },
        { with([](Header& h) { h.cap = 256; }), "The analysis uses an unsupported partial cap." },
        { with([](Header& h) {
              // 4097 frames is one over the limit.
              h.frames = 4097;
              h.cap = 512;
          }),
          "The analysis has more frames than the format allows." },
        { with([](Header& h) { h.peaks = 0x200001; }), "The analysis has more partials than the format allows." },
        { with([](Header& h) { h.hop = 0.0; }), "The analysis has an invalid hop time." },
        { with([](Header& h) { h.hop = NAN; }), "The analysis has an invalid hop time." },
        { with([](Header& h) {
              h.hop = -1.0;
              // The hop is checked before the fundamental, so a header with both wrong reports the
              // hop.
              h.f0 = 5.0;
          }),
          "The analysis has an invalid hop time." },
        { with([](Header& h) { h.f0 = 19.99; }), "The analysis has an invalid fundamental." },
        { with([](Header& h) { h.f0 = 2000.01; }), "The analysis has an invalid fundamental." },
        { with([](Header& h) { h.f0 = INFINITY; }), "The analysis has an invalid fundamental." },
        { with([](Header& h) { h.rate = 0.0f; }), "The analysis has an invalid sample rate." },
        { with([](Header& h) { h.rate = NAN; }), "The analysis has an invalid sample rate." },
        { with([](Header& h) { h.peaks = 1; }), "The analysis partial count does not match its header." },
    };
    for (const auto& c : cases)
        EXPECT_EQ(decodeError(gzipBytes(header(c.h))), c.error);

    // The range limits themselves are accepted.
    for (double f0 : { 20.0, 2000.0 })
    {
        ResynthesisAnalysis out;
        juce::String error;
        // The fundamental's range of 20..2000 Hz includes both ends.
        EXPECT_TRUE(decodeResynthesisAnalysis(gzipBytes(header(with([f0](Header& h) { h.f0 = f0; }))), out, error))
            << error;
    }
}

TEST(ResynthesisCodec, FrameRecordChecksGiveTheirSentences)
{
    // Writes one frame record: the peak count, the ratio deltas, then amplitude code 200 for each
    // peak.
    auto frame = [](Bytes& b, std::vector<unsigned> deltas) {
        put(b, deltas.size(), 2);
        for (unsigned d : deltas)
            put(b, d, 2);
        for (size_t k = 0; k < deltas.size(); ++k)
            put(b, 200, 1);
    };
    struct Case
    {
        const char* what;
        Bytes payload;
        std::string error;
    };
    std::vector<Case> cases;

    {
        Bytes b = header({ 1, 512, 2, 220.0, 0.01, 48000.0f, 1 });
        frame(b, { 100 });
        // One byte of frame 2's two-byte count, then the stream ends.
        b.push_back(0); // one byte of frame 2's count
        cases.push_back({ "count cut", b, "The analysis ends in the middle of frame 2." });
    }
    {
        Bytes b = header({ 1, 512, 1, 220.0, 0.01, 48000.0f, 2 });
        put(b, 2, 2);
        put(b, 100, 2);
        put(b, 1, 2);
        // Two peaks are declared, but only one amplitude code follows.
        put(b, 200, 1); // one amplitude code missing
        cases.push_back({ "records cut", b, "The analysis ends in the middle of frame 1." });
    }
    {
        Bytes b = header({ 1, 512, 1, 220.0, 0.01, 48000.0f, 513 });
        // The count alone is enough for the refusal; no records follow it.
        put(b, 513, 2);
        cases.push_back({ "over 512", b, "Frame 1 has more peaks than the format allows." });
    }
    {
        Bytes b = header({ 1, 512, 3, 220.0, 0.01, 48000.0f, 6 });
        frame(b, { 100, 5 });
        frame(b, { 65535 });
        // 60000 + 5535 reaches 65535, and the next delta of 1 makes 65536. Frame 2's single 65535
        // is in range and is not the one reported.
        frame(b, { 60000, 5535, 1 }); // 65535 reached, then one more step
        cases.push_back({ "ratio past range", b, "Frame 3 has a ratio code outside the format range." });
    }
    {
        // Falling ratios were written as the low 16 bits of a negative difference.
        Bytes b = header({ 1, 512, 1, 220.0, 0.01, 48000.0f, 2 });
        // -10000 & 0xFFFF = 55536, and 30000 + 55536 = 85536, which is past 65535.
        frame(b, { 30000, (unsigned) ((20000 - 30000) & 0xFFFF) });
        cases.push_back({ "falling ratios", b, "Frame 1 has a ratio code outside the format range." });
    }
    {
        Bytes b = header({ 1, 512, 2, 220.0, 0.01, 48000.0f, 1 });
        frame(b, { 100 });
        frame(b, { 200 });
        // The header promises one peak, but the frames hold two.
        cases.push_back({ "more than P", b, "The analysis partial count does not match its header." });
    }
    {
        Bytes b = header({ 1, 512, 1, 220.0, 0.01, 48000.0f, 2 });
        frame(b, { 100 });
        cases.push_back({ "fewer than P", b, "The analysis partial count does not match its header." });
    }
    {
        Bytes b = header({ 1, 512, 1, 220.0, 0.01, 48000.0f, 1 });
        frame(b, { 100 });
        b.push_back(0);
        // The single extra zero byte after the last frame is refused.
        cases.push_back({ "trailing", b, "The analysis has trailing data." });
    }
    for (const auto& c : cases)
        EXPECT_EQ(decodeError(gzipBytes(c.payload)), c.error) << c.what;

    // An empty frame is the two bytes 00 00 and decodes to two equal offsets; the top code
    // 65535 itself is in range.
    Bytes b = header({ 1, 512, 2, 220.0, 0.01, 48000.0f, 1 });
    frame(b, {});
    // Frame 2's running code starts again from zero, so 65535 here is an absolute code, and it
    // decodes to 2^12 = 4096.
    frame(b, { 65535 });
    ResynthesisAnalysis out;
    juce::String error;
    ASSERT_TRUE(decodeResynthesisAnalysis(gzipBytes(b), out, error)) << error;
    EXPECT_EQ(out.frameOffsets, (std::vector<std::uint32_t>{ 0, 0, 1 }));
    EXPECT_FLOAT_EQ(out.ratios[0], 4096.0f);
}

TEST(ResynthesisCodec, RandomBlocksNeverCrashTheDecoder)
{
    std::mt19937 rng(99);
    const auto valid = encodeResynthesisAnalysis(golden());
    const auto* raw = static_cast<const std::uint8_t*>(valid.getData());
    for (int trial = 0; trial < 2000; ++trial)
    {
        Bytes b(raw, raw + valid.getSize());
        // Flips 1 to 4 random bits anywhere after the two magic bytes, keeping the index off bytes
        // 0 and 1 so each trial gets past the magic check.
        const int flips = 1 + (int) (rng() % 4);
        for (int k = 0; k < flips; ++k)
            b[2 + rng() % (b.size() - 2)] ^= (std::uint8_t)(1u << (rng() % 8));
        ResynthesisAnalysis out;
        juce::String error;
        // A failed decode must give a sentence; a successful one must leave ratios and amplitudes
        // the same length.
        if (!decodeResynthesisAnalysis(juce::MemoryBlock(b.data(), b.size()), out, error))
            EXPECT_FALSE(error.isEmpty());
        else
            EXPECT_EQ(out.ratios.size(), out.amplitudes.size());
    }
}
