#pragma once

#include "engine/oscillators/ResynthesisSourceFeed.h"
#include "resynthesis/ResynthesisAnalyser.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace tormeldrizzek
{

// One published state of the playable sample: what the voices play (analysis, f0OverRoot,
// rootHz, analysisSerial) and what only this side reads.
struct ResynthesisSource : ResynthesisPlayable
{
    juce::String name;
    std::uint64_t stamp = 0; // 0 until published; set by publish
};

// Hands the playable sample to the audio thread without locks. The writer swaps an atomic
// pointer; a replaced source waits on a retirement list until the reader's stamp shows that it
// has started a block with a newer one, so the audio thread never waits and never frees.
//
// Writer side (publish, pruneRetired, releaseRetired, shutdown): one thread at a time, kept
// apart by the callers. Reader side (acquire): the audio thread only.
class ResynthesisProvider final : public ResynthesisSourceFeed
{
public:
    ResynthesisProvider() = default;
    ~ResynthesisProvider();
    ResynthesisProvider(const ResynthesisProvider&) = delete;
    ResynthesisProvider& operator=(const ResynthesisProvider&) = delete;

    // Writer: makes `source` current (stamping it) and retires the previous one; an empty
    // pointer clears. Frees retired sources the reader has moved past.
    void publish(std::unique_ptr<ResynthesisSource> source);
    // Writer: frees every retired source whose stamp is below the reader's stamp.
    void pruneRetired();
    // Writer, only while no reader can run: frees every retired source.
    void releaseRetired();
    // Writer, only while no reader can run: frees everything; the provider is empty afterwards.
    void shutdown();

    // Audio thread, once at the start of each block: the current source (or null), valid
    // until the end of that block. One atomic load and one atomic store.
    const ResynthesisSource* acquire() noexcept override;

private:
    std::atomic<ResynthesisSource*> current{ nullptr };
    std::atomic<std::uint64_t> readerStamp{ 0 };
    std::uint64_t lastStamp = 0;
    std::vector<std::unique_ptr<ResynthesisSource>> retired;
};

} // namespace tormeldrizzek
