#pragma once

#include "resynthesis/ResynthesisAnalyser.h"
#include "resynthesis/ResynthesisProvider.h"
#include "resynthesis/ResynthesisStatus.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace tormeldrizzek
{

// Properties of the state tree's `Resynthesis` node (its type is resynthesisStateId).
extern const juce::Identifier sourceNamePropertyId;   // "sourceName"
extern const juce::Identifier fftSizePropertyId;      // "fftSize"
extern const juce::Identifier windowIdPropertyId;     // "windowId"
extern const juce::Identifier rootHzPropertyId;       // "rootHz"
extern const juce::Identifier frameCountPropertyId;   // "frameCount"
extern const juce::Identifier hopSecondsPropertyId;   // "hopSeconds"
extern const juce::Identifier f0HzPropertyId;         // "f0Hz"
extern const juce::Identifier sourcePathPropertyId;   // "sourcePath"
extern const juce::Identifier analysisDataPropertyId; // "analysisData"

// Owns the sample that the Resynthesis oscillator plays: analyses a file on a one-thread pool,
// holds the analysis with its stored form, chooses the root, publishes sources through the
// provider, offers a status snapshot and writes and reads the state tree's `Resynthesis` node.
//
// Threads: every public operation, handleAsyncUpdate and timerCallback run on the message
// thread; only the analysis job runs on the worker, and it touches nothing but the atomics and
// the pending record. The owner serialises the setters and the state-node calls under its state
// lock; the two message-thread handlers and getStatus take that same lock themselves (the one
// handed to the constructor), so a host saving or restoring off the message thread never meets
// them half way, and the provider never has two writers.
class ResynthesisManager : public juce::AsyncUpdater, public juce::Timer
{
public:
    // Declared apart, so that the editor's control interfaces need not see the manager.
    using Status = ResynthesisStatus;

    // What a job runs; the real analysis unless a test put another in.
    using Analyser = std::function<ResynthesisAnalysisResult(const ResynthesisAnalysisRequest&,
                                                             std::atomic<bool>& cancel, std::atomic<float>& progress)>;

    // With a lock of its own (for owners that have no state lock).
    explicit ResynthesisManager(ResynthesisProvider& provider);
    // With the owner's state lock, which the handlers and getStatus take around their work.
    ResynthesisManager(ResynthesisProvider& provider, juce::CriticalSection& stateLock);
    ~ResynthesisManager() override;

    // Called after every status change, on the thread that made it (the message thread, or a
    // thread restoring state). Set it before the first operation; clear it before destruction.
    std::function<void()> onStateChanged;

    // Starts analysing a new sample.
    void loadFile(const juce::File& file);
    // Change an analysis setting and re-analyse the same sample (keeping a chosen root).
    void setFftSize(int size);
    void setWindow(ResynthesisWindow window);
    // Root frequency, limited to 20..2000 Hz; counts as the user's choice.
    void setRootHz(double hz);
    // Stops waiting for the running analysis; whatever it delivers is discarded.
    void cancelAnalysis();
    // Forgets the sample, its analysis and the published source.
    void clear();

    // A copy with its text filled in.
    Status getStatus() const;

    // The `Resynthesis` node; the source name and path only with the source identity.
    juce::ValueTree buildStateNode(bool withSourceIdentity) const;
    // Removes "sourceName" and "sourcePath" from the `Resynthesis` child of `tree`.
    static void stripSourceIdentity(juce::ValueTree& tree);
    // Takes the analysis from the node's stored form (never re-analyses); false with one
    // sentence in `error` when the stored analysis cannot be decoded.
    bool restoreStateNode(const juce::ValueTree& node, juce::String& error);

    // Tests replace the analysis run to control its timing and its result; message thread,
    // taking effect from the next job started.
    void setAnalyserForTesting(Analyser analyser);

private:
    class AnalysisJob;
    struct Pending
    {
        ResynthesisAnalysisResult result;
        std::uint64_t jobId = 0;
        bool keepRoot = false;
    };

    void handleAsyncUpdate() override;
    void timerCallback() override;

    void startAnalysis(const juce::File& file, int size, ResynthesisWindow window, bool keepRoot);
    // A changed analysis setting: the held source is analysed again with it (keeping the root), a
    // source that has gone is reported, and an unchanged setting does nothing.
    void reanalyseWith(int size, ResynthesisWindow window);
    void runAnalysis(const Analyser& analyser, const ResynthesisAnalysisRequest& request, std::uint64_t jobId,
                     bool keepRoot) noexcept;
    bool sourceFileIsUsable() const;
    // The status of a held analysis, its source named by the given path text.
    void reportReady(const juce::String& sourcePathText);
    void reportSourceUnavailable();
    void notifyStateChanged();
    void dropLocalAnalysis();
    void publishSource();
    void resetStatus();
    int frameCountOfHeldAnalysis() const noexcept;
    // The sentence saying that the held sample has no clear pitch, while its root is still the
    // one chosen for it; empty otherwise.
    juce::String noClearPitchNotice() const;
    bool rootIsTheDefault() const noexcept;

    ResynthesisProvider& provider;
    juce::CriticalSection ownLock;
    juce::CriticalSection& lock;
    Analyser analyser;

    std::uint64_t generation = 0;
    juce::File sourceFile;
    juce::String sourceName;
    bool sourceAvailable = false;
    std::shared_ptr<const ResynthesisAnalysis> analysis;
    std::uint64_t analysisSerial = 0;
    juce::MemoryBlock analysisData;
    double f0Hz = 0.0;
    juce::File lastAnalysedFile;
    double rootHz = 0.0;
    ResynthesisRootSource rootSource = ResynthesisRootSource::detected;
    int fftSize = 2048;
    ResynthesisWindow window = ResynthesisWindow::hann;
    bool truncated = false;
    // The held analysis found no clear pitch; its fundamental is the default root.
    bool noClearPitch = false;
    std::int64_t encodedSize = 0;
    Status status;

    // Shared with the worker.
    std::atomic<float> progress{ 0.0f };
    std::atomic<bool> cancelRequested{ false };
    juce::CriticalSection pendingLock;
    std::optional<Pending> pending;

    // Declared last so that it is destroyed first: its worker is joined before anything the
    // job touches goes away.
    juce::ThreadPool pool{ 1 };

    JUCE_DECLARE_NON_COPYABLE(ResynthesisManager)
};

} // namespace tormeldrizzek
