// td-fuzz-seeds <folder>: writes the fuzz targets' starting corpora, one sub-folder per target,
// each seed made by our own writers (the processor's state, the preset wrapper, the analysis
// encoder, the framework's audio writers), so the fuzzers start from inputs the product itself
// produces and reads.
#include "core/PluginProcessor.h"
#include "base/PluginState.h"
#include "presets/PresetFile.h"
#include "resynthesis/ResynthesisCodec.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <sndfile.h>

#include <cmath>
#include <iostream>
#include <vector>

using namespace tormeldrizzek;

namespace
{
// The output folder, set once in main before any seed function runs; every seed lands in
// root/<target>/<name>.
juce::File root;

// Makes the target's sub-folder on demand and replaces any file of the same name, so a second run
// into the same folder overwrites earlier seeds rather than adding to them.
void seed(const char* target, const juce::String& name, const void* data, size_t size)
{
    auto dir = root.getChildFile(target);
    dir.createDirectory();
    dir.getChildFile(name).replaceWithData(data, size);
}

void seed(const char* target, const juce::String& name, const juce::MemoryBlock& block)
{
    seed(target, name, block.getData(), block.getSize());
}

// The same bytes behind a one-byte selector.
juce::MemoryBlock withPrefix(juce::uint8 first, const void* data, size_t size)
{
    // The selector comes first; withPrefix(1, text, size) gives size + 1 bytes starting with 1.
    juce::MemoryBlock block(&first, 1);
    block.append(data, size);
    return block;
}

void stateSeeds()
{
    const juce::String scl = "! seed\nSeven-limit just scale\n7\n!\n9/8\n5/4\n4/3\n3/2\n5/3\n15/8\n2/1\n";
    const juce::String kbm = "! seed\n12\n0\n127\n60\n69\n440.0\n7\n! keys\n0\nx\n1\nx\n2\n3\nx\n4\nx\n5\nx\n6\n";
    // createTempFile only picks an unused name, which is then made into a folder so the tuning
    // loader reads real .scl and .kbm files.
    const auto folder = juce::File::createTempFile("td-seeds");
    folder.createDirectory();
    const auto sclFile = folder.getChildFile("just.scl"), kbmFile = folder.getChildFile("white.kbm");
    sclFile.replaceWithText(scl);
    kbmFile.replaceWithText(kbm);

    TormelDrizzekProcessor processor;
    int n = 0;
    // Each call writes three seeds for the current instrument: block-n (selector 0, the host
    // block), text-n (selector 1, the tree's XML text) and preset-n (the wrapped preset); n then
    // advances so names never collide.
    auto capture = [&] {
        juce::MemoryBlock block;
        processor.getStateInformation(block);
        seed("state", "block-" + juce::String(n), withPrefix(0, block.getData(), block.getSize()));
        juce::ValueTree tree;
        {
            // The tree is built with the processor's state lock held, and turned into text only
            // after the lock is released.
            const juce::ScopedLock lock(processor.getStateLock());
            tree = processor.buildStateTree();
        }
        const auto text = tree.toXmlString();
        seed("state", "text-" + juce::String(n), withPrefix(1, text.toRawUTF8(), text.getNumBytesAsUTF8()));
        // Even n passes an empty bank, which wrap leaves out of the document, so the corpus holds
        // presets both with and without a bank attribute.
        const auto preset = presetFile::wrap(tree, "Seed " + juce::String(n), n % 2 == 0 ? "" : "Seeds").toXmlString();
        seed("preset", "preset-" + juce::String(n), preset.toRawUTF8(), preset.getNumBytesAsUTF8());
        ++n;
    };

    // Seed 0 is the untouched starting instrument.
    capture();
    // Seeds 1 to 6: oscillator types 0 to 5 paired with filter types 2 to 7.
    for (int type = 0; type < 6; ++type)
    {
        processor.setOscillatorType((OscillatorType) type);
        processor.setFilterType((FilterType) (type + 2));
        capture();
    }
    // The last capture, seed 7, adds a waveform, a quality, the loaded tuning and every parameter
    // at normalised 0.73, so eight captures give 24 files.
    processor.setClassicWaveform(9);
    processor.setQuality(64);
    juce::String error;
    processor.loadTuningFiles(&sclFile, &kbmFile, error);
    for (auto* p : processor.getParameters())
        p->setValue(0.73f);
    capture();
    // The tuning files are needed only while loadTuningFiles runs.
    folder.deleteRecursively();
}

void tuningSeeds()
{
    // The tuning target's layout: scale text, a zero byte, mapping text.
    const std::string builtIn = std::string(TuningManager::builtInScaleText) + '\0' + TuningManager::builtInMappingText;
    seed("tuning", "built-in", builtIn.data(), builtIn.size());
    // The zero bytes are appended as characters because inside a literal they would end the
    // string; the first text has none, so the fuzzer pairs it with the built-in mapping.
    const std::string texts[] = {
        std::string("! ratios\nJust\n7\n9/8\n5/4\n4/3\n3/2\n5/3\n15/8\n2/1\n"),
        std::string("Bohlen-Pierce\n 3 \n 146.3 cents\n 3/1\n 1901.955\n") + '\0'
            + "! octave of 3 keys\n3\n0\n127\n60\n60\n261.6\n2\n0\nx\n1\n",
        std::string("Quarter tones\n24\n") +
            [] {
                std::string s;
                for (int i = 1; i <= 24; ++i)
                    s += std::to_string(50 * i) + ".0\n";
                return s;
            }()
            + '\0' + "0\n0\n127\n60\n69\n440\n0\n",
        std::string("Stretched\n1\n1210.5\n") + '\0' + "! linear\n1\n0\n127\n0\n0\n8.1758\n1\n0\n",
    };
    int n = 0;
    for (const auto& t : texts)
        seed("tuning", "scale-" + juce::String(n++), t.data(), t.size());
}

// The first seed has frame data empty but f0, hop and rate set.
void analysisSeeds()
{
    ResynthesisAnalysis empty;
    empty.f0Hz = 110.0;
    empty.hopSeconds = 0.01;
    empty.sampleRate = 48000.0;
    seed("analysis", "no-frames", encodeResynthesisAnalysis(empty));

    // Frame f holds 4 + 3f partials and frameOffsets gains the running total, so it ends with
    // frames + 1 entries; for 3 frames: 0, 4, 11, 21, with f0 at 165 Hz.
    for (int frames : { 1, 3, 12 })
    {
        // Copying keeps the hop and sample rate of the empty analysis.
        ResynthesisAnalysis a = empty;
        a.f0Hz = 55.0 * frames;
        a.frameOffsets.push_back(0);
        for (int f = 0; f < frames; ++f)
        {
            for (int k = 1; k <= 4 + 3 * f; ++k)
            {
                // Each frame's ratios are stretched by 0.1 % per frame index; amplitudes fall as
                // 0.8/k.
                a.ratios.push_back((float) k * (1.0f + 0.001f * (float) f));
                a.amplitudes.push_back(0.8f / (float) k);
            }
            a.frameOffsets.push_back((std::uint32_t) a.ratios.size());
        }
        seed("analysis", "frames-" + juce::String(frames), encodeResynthesisAnalysis(a));
    }
}

void pitchHintSeeds()
{
    const char* names[] = {
        "Cello C3.wav", "pad_F#2_long.flac", "drone 110Hz.wav", "/samples/Eb-1 bell.aiff", "C:\\Kits\\Bb4 and Bb2.ogg",
        "kick.wav",     "A4 440hz G#.mp3"
    };
    int n = 0;
    // The names go in without their terminating zero.
    for (auto* name : names)
        seed("pitchhint", "name-" + juce::String(n++), name, std::strlen(name));
}

void audioSeeds()
{
    // A short tone in each format the reader decodes, behind the target's one-byte selector.
    struct Format
    {
        std::unique_ptr<juce::AudioFormat> format;
        // The seed's selector byte; the three WAV entries share 0.
        juce::uint8 index;
        int bits;
        int channels;
        double rate;
    };
    Format formats[] = {
        { std::make_unique<juce::WavAudioFormat>(), 0, 16, 1, 44100.0 },
        { std::make_unique<juce::WavAudioFormat>(), 0, 32, 2, 96000.0 },
        { std::make_unique<juce::WavAudioFormat>(), 0, 24, 2, 22050.0 },
        { std::make_unique<juce::AiffAudioFormat>(), 1, 16, 2, 48000.0 },
        { std::make_unique<juce::FlacAudioFormat>(), 2, 16, 1, 44100.0 },
        { std::make_unique<juce::OggVorbisAudioFormat>(), 3, 16, 1, 44100.0 },
    };
    int n = 0;
    for (auto& f : formats)
    {
        // 1200 samples, about 27 ms at 44100 Hz; the same 440 Hz sine at half scale fills each
        // channel.
        const int length = 1200;
        juce::AudioBuffer<float> tone(f.channels, length);
        for (int c = 0; c < f.channels; ++c)
            for (int i = 0; i < length; ++i)
                tone.setSample(
                    c, i, 0.5f * std::sin(2.0f * juce::MathConstants<float>::pi * 440.0f * (float) i / (float) f.rate));
        juce::MemoryBlock bytes;
        {
            // The stream does not own the block, so the bytes stay readable after the writer is
            // gone; until handed over, the unique_ptr frees the stream if no writer is made.
            auto stream = std::make_unique<juce::MemoryOutputStream>(bytes, false);
            std::unique_ptr<juce::AudioFormatWriter> writer(
                f.format->createWriterFor(stream.get(), f.rate, (unsigned) f.channels, f.bits, {}, 0));
            // A skipped format writes no seed and leaves n unchanged, so tone numbers stay
            // consecutive.
            if (writer == nullptr)
            {
                std::cerr << "td-fuzz-seeds: no writer for " << f.format->getFormatName() << "\n";
                continue;
            }
            // Closing this scope destroys the writer, which finishes the file before the bytes are
            // seeded.
            stream.release(); // the writer owns it now
            writer->writeFromAudioSampleBuffer(tone, 0, length);
        }
        seed("audio", "tone-" + juce::String(n++), withPrefix(f.index, bytes.getData(), bytes.getSize()));
    }

    // Encodings the framework cannot write, made by the library that reads them: MP3 of the
    // second MPEG version (through its LAME encoder) and mu-law WAV.
    const int encoded[][2] = { { SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 22050 },
                               { SF_FORMAT_WAV | SF_FORMAT_ULAW, 8000 } };
    // libsndfile writes to a path, so one temporary file is reused for each encoding and deleted
    // afterwards.
    const auto temp = juce::File::createTempFile("td-seed-audio");
    for (const auto& e : encoded)
    {
        // Zeroed first; for writing, libsndfile reads only rate, channel count and format.
        SF_INFO info{};
        info.samplerate = e[1];
        info.channels = 1;
        info.format = e[0];
        SNDFILE* out = sf_open(temp.getFullPathName().toRawUTF8(), SFM_WRITE, &info);
        if (out == nullptr)
        {
            std::cerr << "td-fuzz-seeds: libsndfile cannot write format " << e[0] << "\n";
            continue;
        }
        std::vector<float> tone(2400);
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = 0.5f * std::sin(2.0f * juce::MathConstants<float>::pi * 440.0f * (float) i / (float) e[1]);
        // With one channel, frames and samples are the same count.
        sf_writef_float(out, tone.data(), (sf_count_t) tone.size());
        // Closing finishes the file before its bytes are read back.
        sf_close(out);
        // n continues from the framework seeds, so with all six written the selectors here are 6
        // and 7.
        juce::MemoryBlock bytes;
        temp.loadFileAsData(bytes);
        // Odd and even selectors: one seed reaches the reader as a file, the other from memory.
        seed("audio", "tone-" + juce::String(n), withPrefix((juce::uint8) n, bytes.getData(), bytes.getSize()));
        ++n;
    }
    temp.deleteFile();
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: td-fuzz-seeds <folder>\n";
        // Exit code 2 marks wrong usage, distinct from success.
        return 2;
    }
    // The framework stays initialised until main returns, covering every processor and format made
    // below.
    juce::ScopedJuceInitialiser_GUI framework;
    // A relative folder is taken from the current working directory.
    root = juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]);
    root.createDirectory();
    // Settings and presets paths point into a throwaway folder, set before stateSeeds builds its
    // processor; the folder is deleted once all seeds are written.
    const auto settings = juce::File::createTempFile("td-seed-settings");
    settings.createDirectory();
    setenv("TD_SETTINGS_DIR", settings.getFullPathName().toRawUTF8(), 1);
    setenv("TD_PRESETS_DIR", settings.getChildFile("Presets").getFullPathName().toRawUTF8(), 1);

    stateSeeds();
    tuningSeeds();
    analysisSeeds();
    pitchHintSeeds();
    audioSeeds();
    settings.deleteRecursively();
    std::cout << "td-fuzz-seeds: wrote " << root.getFullPathName() << "\n";
    return 0;
}
