/*
 * Keeps one analysed sample and its root, and moves analysis work between the message thread and a
 * one-thread pool. Loading or changing a setting bumps a generation counter and queues a job
 * tagged with it. The job runs the analyser, parks the result in `pending` and triggers an async
 * update. handleAsyncUpdate, under the state lock, drops any result whose tag is no longer the
 * current generation; otherwise it adopts the analysis, chooses the root (detected, or from a
 * pitch name in the file name) and publishes a source to the provider. Cancel, clear, restore and
 * destruction also bump the generation, so late results are discarded. The timer prunes retired
 * sources and follows whether the file still exists, and the state node is written and read back
 * from the encoded analysis without re-analysing.
 */
#include "resynthesis/ResynthesisManager.h"

#include "base/PluginState.h"
#include "resynthesis/ResynthesisCodec.h"
#include "resynthesis/ResynthesisLimits.h"
#include "resynthesis/ResynthesisPitchHint.h"
#include "resynthesis/ResynthesisSpectralAnalysis.h"

#include <cmath>

namespace tormeldrizzek
{

const juce::Identifier sourceNamePropertyId{ "sourceName" };
const juce::Identifier fftSizePropertyId{ "fftSize" };
const juce::Identifier windowIdPropertyId{ "windowId" };
const juce::Identifier rootHzPropertyId{ "rootHz" };
const juce::Identifier frameCountPropertyId{ "frameCount" };
const juce::Identifier hopSecondsPropertyId{ "hopSeconds" };
const juce::Identifier f0HzPropertyId{ "f0Hz" };
const juce::Identifier sourcePathPropertyId{ "sourcePath" };
const juce::Identifier analysisDataPropertyId{ "analysisData" };

namespace
{
constexpr const char* noSampleText = "No sample loaded.";
constexpr const char* readyText = "Ready";
constexpr const char* unavailableText = "Source unavailable.";
// Indexed by the window's enum value. The state node writes these names and restore matches them,
// so their order must stay in step with ResynthesisWindow.
constexpr const char* windowIds[] = { "hann", "hamming", "rectangular" };

int sanitisedFftSize(int size) noexcept
{
    // Any size the FFT does not accept falls back to 2048.
    return ResynthesisFft::isAccepted(size) ? size : 2048;
}

double limitedRoot(double hz) noexcept
{
    // Comparisons with NaN are false, so NaN passes through this limit unchanged; setRootHz
    // handles NaN before calling it.
    return juce::jlimit(resynthesisLowestRootHz, resynthesisHighestRootHz, hz);
}

// The stored form's length as base64 text.
std::int64_t base64Length(const juce::MemoryBlock& block) noexcept
{
    // Four characters per started group of three bytes. Example: 10 bytes gives (12 / 3) x 4 = 16
    // characters.
    return (static_cast<std::int64_t>(block.getSize()) + 2) / 3 * 4;
}

juce::String sizeText(std::int64_t bytes)
{
    // Example: 1536 bytes reads "1.5 KB", and 3 145 728 bytes reads "3.00 MB".
    if (bytes <= 0)
        return "0 B";
    if (bytes < 1024)
        return juce::String(bytes) + " B";
    if (bytes < 1024 * 1024)
        return juce::String(static_cast<double>(bytes) / 1024.0, 1) + " KB";
    return juce::String(static_cast<double>(bytes) / 1048576.0, 2) + " MB";
}

// Every analysis held gets a number of its own, so that readers never mistake a new analysis
// for an old one that happened to live at the same address.
std::atomic<std::uint64_t> nextAnalysisSerial{ 0 };
} // namespace

// Holds its own analyser and request, so the worker reads no manager fields that the message
// thread might change. The job reaches back only through runAnalysis.
class ResynthesisManager::AnalysisJob final : public juce::ThreadPoolJob
{
public:
    AnalysisJob(ResynthesisManager& owner, Analyser analyserToRun, ResynthesisAnalysisRequest requestToRun,
                std::uint64_t id, bool keep)
        : juce::ThreadPoolJob("Resynthesis analysis"),
          manager(owner),
          analyser(std::move(analyserToRun)),
          request(std::move(requestToRun)),
          jobId(id),
          keepRoot(keep)
    {
    }

    // Reporting finished makes the pool run the job once; the pool deletes it after that, because
    // addJob was asked to.
    JobStatus runJob() override
    {
        manager.runAnalysis(analyser, request, jobId, keepRoot);
        return jobHasFinished;
    }

private:
    ResynthesisManager& manager;
    Analyser analyser;
    ResynthesisAnalysisRequest request;
    std::uint64_t jobId;
    bool keepRoot;
};

// Not delegating: the own lock may only be referred to once this object's construction has
// begun, which a delegating constructor's initialiser precedes.
ResynthesisManager::ResynthesisManager(ResynthesisProvider& sourceProvider)
    : provider(sourceProvider),
      lock(ownLock),
      analyser(analyseResynthesisFile)
{
    // A one-second poll for the file's availability and for pruning the provider.
    startTimerHz(1);
}

ResynthesisManager::ResynthesisManager(ResynthesisProvider& sourceProvider, juce::CriticalSection& stateLock)
    : provider(sourceProvider),
      lock(stateLock),
      analyser(analyseResynthesisFile)
{
    startTimerHz(1);
}

ResynthesisManager::~ResynthesisManager()
{
    // Order matters. Stopping the timer first means no callback runs during teardown. Setting the
    // cancel flag asks a running job to stop early, and bumping the generation makes its result
    // stale. removeAllJobs then interrupts the job and waits up to five seconds for it.
    stopTimer();
    cancelRequested = true;
    ++generation;
    pool.removeAllJobs(true, 5000);
    // Only after the join: a job finishing during it may still have triggered an update.
    cancelPendingUpdate();
    // Last of all, once no job or handler can publish again.
    provider.shutdown();
}

void ResynthesisManager::setAnalyserForTesting(Analyser replacement)
{
    // A null replacement restores the real analyser.
    analyser = replacement != nullptr ? std::move(replacement) : Analyser(analyseResynthesisFile);
}

void ResynthesisManager::notifyStateChanged()
{
    if (onStateChanged)
        onStateChanged();
}

bool ResynthesisManager::sourceFileIsUsable() const
{
    // A default File stands for no sample chosen.
    return sourceFile != juce::File() && sourceFile.existsAsFile();
}

int ResynthesisManager::frameCountOfHeldAnalysis() const noexcept
{
    if (analysis == nullptr || analysis->frameOffsets.empty())
        return 0;
    // The offsets list holds one more entry than there are frames, for example 3 offsets for 2
    // frames.
    return static_cast<int>(analysis->frameOffsets.size() - 1);
}

void ResynthesisManager::resetStatus()
{
    status = Status{};
}

void ResynthesisManager::reportReady(const juce::String& sourcePathText)
{
    // Callers hold an analysis, because the duration reads its hop. The frame count is taken
    // before the reset, and the reset clears error text and fields left from earlier states.
    const int frames = frameCountOfHeldAnalysis();
    resetStatus();
    status.state = ResynthesisState::ready;
    status.text = readyText;
    status.progress = 1.0f;
    status.sourceName = sourceName;
    status.sourcePath = sourcePathText;
    status.sourceAvailable = sourceAvailable;
    status.frameCount = frames;
    status.durationSeconds = frames * analysis->hopSeconds;
    status.encodedBytes = encodedSize;
    status.hasAnalysis = true;
    status.truncated = truncated;
    status.fftSize = fftSize;
    status.window = window;
    status.rootHz = rootHz;
    status.f0Hz = f0Hz;
    status.rootSource = rootSource;
}

void ResynthesisManager::reportSourceUnavailable()
{
    // Keeps the held analysis and the published source; only availability and status change.
    sourceAvailable = false;
    status.state = ResynthesisState::failed;
    status.text = unavailableText;
    status.progress = progress.load();
    status.sourceAvailable = false;
    status.hasAnalysis = analysis != nullptr;
    notifyStateChanged();
}

void ResynthesisManager::dropLocalAnalysis()
{
    // Clears local state only; the caller decides what to publish to the provider.
    analysis.reset();
    analysisSerial = 0;
    analysisData.reset();
    f0Hz = 0.0;
    lastAnalysedFile = juce::File();
    truncated = false;
    noClearPitch = false;
    rootHz = 0.0;
    rootSource = ResynthesisRootSource::detected;
    encodedSize = 0;
}

bool ResynthesisManager::rootIsTheDefault() const noexcept
{
    // A root within 0.05 Hz of middle C counts as the default.
    return std::fabs(rootHz - resynthesisDefaultRootHz) < 0.05;
}

juce::String ResynthesisManager::noClearPitchNotice() const
{
    // A root of 0 is no root at all: it only stands for one not chosen yet.
    if (!noClearPitch || analysis == nullptr || rootSource == ResynthesisRootSource::user || !(rootHz > 0.0))
        return {};
    // A preset carries no file name.
    const juce::String subject = sourceName.isNotEmpty() ? sourceName : juce::String("The sample");
    // Example: a default root reads "... the root is set to 261.6 Hz (middle C), where it plays as
    // recorded."
    return subject + " has no clear pitch; the root is set to " + juce::String(rootHz, 1) + " Hz"
           + (rootIsTheDefault() ? " (middle C), where it plays as recorded." : ".");
}

void ResynthesisManager::publishSource()
{
    auto source = std::make_unique<ResynthesisSource>();
    // Limiting again keeps the ratio finite while rootHz is still 0; the root then becomes 20 Hz.
    // Example: f0 440 Hz and root 220 Hz give f0OverRoot 2.
    const double root = limitedRoot(rootHz);
    source->analysis = analysis;
    source->rootHz = root;
    source->f0OverRoot = f0Hz / root;
    source->name = sourceName;
    source->analysisSerial = analysisSerial;
    provider.publish(std::move(source));
}

void ResynthesisManager::startAnalysis(const juce::File& file, int size, ResynthesisWindow newWindow, bool keepRoot)
{
    // Bumping the generation before queueing makes any earlier job's result stale. The cancel flag
    // is shared with such a job, and its result is discarded anyway. With one pool thread, the new
    // job waits until an earlier one returns.
    size = sanitisedFftSize(size);
    ++generation;
    cancelRequested = false;
    progress = 0.0f;

    fftSize = size;
    window = newWindow;
    sourceFile = file;
    sourceName = file.getFileName();

    status.state = ResynthesisState::analysing;
    status.progress = 0.0f;
    status.sourceName = sourceName;
    status.sourcePath = file.getFullPathName();
    status.sourceAvailable = file.existsAsFile();
    status.hasAnalysis = analysis != nullptr;
    status.fftSize = fftSize;
    status.window = window;
    notifyStateChanged();

    ResynthesisAnalysisRequest request;
    request.file = file;
    request.fftSize = size;
    request.window = newWindow;
    // The fundamental is passed as a hint only when re-analysing the file it came from. loadFile
    // passes keepRoot false, so a new file always starts without a hint.
    request.f0Hint = keepRoot && lastAnalysedFile == file ? f0Hz : 0.0;
    // The job's id is the generation at this moment; handleAsyncUpdate accepts its result only if
    // no later bump has happened.
    pool.addJob(new AnalysisJob(*this, analyser, std::move(request), generation, keepRoot), true);
}

void ResynthesisManager::loadFile(const juce::File& file)
{
    sourceFile = file;
    sourceName = file.getFileName();
    // A root of 0 makes handleAsyncUpdate choose a fresh one when the analysis arrives.
    rootHz = 0.0;
    rootSource = ResynthesisRootSource::detected;
    // A notice belongs to the file it names: the new file has none until its own analysis gives
    // one, whatever the analysis still held and played meanwhile found.
    noClearPitch = false;
    if (sourceFileIsUsable())
    {
        sourceAvailable = true;
        startAnalysis(sourceFile, fftSize, window, false);
    }
    else
        reportSourceUnavailable();
}

void ResynthesisManager::setFftSize(int size)
{
    reanalyseWith(sanitisedFftSize(size), window);
}

void ResynthesisManager::setWindow(ResynthesisWindow newWindow)
{
    // Enum values outside the three windows fall back to hann.
    if (static_cast<int>(newWindow) < 0 || static_cast<int>(newWindow) >= 3)
        newWindow = ResynthesisWindow::hann;
    reanalyseWith(fftSize, newWindow);
}

void ResynthesisManager::reanalyseWith(int size, ResynthesisWindow newWindow)
{
    // Checked before the unchanged-setting test, so a vanished file is reported even when nothing
    // changed.
    if (!sourceFileIsUsable())
    {
        reportSourceUnavailable();
        return;
    }
    if (size == fftSize && newWindow == window)
        return;
    startAnalysis(sourceFile, size, newWindow, true);
}

void ResynthesisManager::setRootHz(double hz)
{
    // NaN becomes the lowest root, since the comparison-based limit would let it through.
    rootHz = std::isnan(hz) ? resynthesisLowestRootHz : limitedRoot(hz);
    rootSource = ResynthesisRootSource::user;
    status.rootHz = rootHz;
    status.rootSource = rootSource;
    // Without a held analysis nothing is published, and the value stays in rootHz.
    if (analysis != nullptr)
        publishSource();
    notifyStateChanged();
}

void ResynthesisManager::cancelAnalysis()
{
    // Leaves the held analysis and its published source in place. The running job's result is
    // discarded by the generation bump. handleAsyncUpdate also comes here for a result that
    // reports itself cancelled.
    cancelRequested = true;
    ++generation;
    const bool held = analysis != nullptr;
    status.state = held ? ResynthesisState::ready : ResynthesisState::noSample;
    status.text = held ? readyText : noSampleText;
    status.progress = progress.load();
    status.hasAnalysis = held;
    notifyStateChanged();
}

void ResynthesisManager::clear()
{
    cancelRequested = true;
    ++generation;
    progress = 0.0f;
    dropLocalAnalysis();
    sourceFile = juce::File();
    sourceName = {};
    sourceAvailable = false;
    // Publishing null removes the source from the provider.
    provider.publish(nullptr);
    resetStatus();
    notifyStateChanged();
}

void ResynthesisManager::runAnalysis(const Analyser& run, const ResynthesisAnalysisRequest& request,
                                     std::uint64_t jobId, bool keepRoot) noexcept
{
    // The record is built outside pendingLock; only the final move takes the lock.
    Pending record;
    record.jobId = jobId;
    record.keepRoot = keepRoot;
    try
    {
        // The analyser polls the shared cancel flag and writes the shared progress.
        record.result = run(request, cancelRequested, progress);
    }
    catch (...)
    {
        // An exception on the worker would end the process; it becomes a failed analysis.
        record.result = ResynthesisAnalysisResult{};
    }
    {
        const juce::ScopedLock sl(pendingLock);
        // Only the newest record is kept, and an unconsumed earlier one is overwritten. Only the
        // current generation is ever accepted.
        pending = std::move(record);
    }
    triggerAsyncUpdate();
}

void ResynthesisManager::handleAsyncUpdate()
{
    // Lock order is the state lock, then pendingLock. The worker takes pendingLock alone, so the
    // two never wait on each other in reverse.
    const juce::ScopedLock sl(lock);

    std::optional<Pending> record;
    {
        const juce::ScopedLock pl(pendingLock);
        // Swapping empties `pending`, so a second update finds nothing.
        record.swap(pending);
    }
    // A stale generation or an already-consumed record ends here silently.
    if (!record.has_value() || record->jobId != generation)
        return;

    auto& result = record->result;
    if (result.cancelled)
    {
        cancelAnalysis();
        return;
    }
    // The previously held analysis and its source stay; only the status reports the failure.
    if (result.error.isNotEmpty() || result.analysis == nullptr)
    {
        status.state = ResynthesisState::failed;
        status.text = result.error.isNotEmpty() ? result.error : juce::String("Could not analyse the file.");
        status.progress = progress.load();
        status.hasAnalysis = analysis != nullptr;
        status.sourceAvailable = sourceAvailable;
        notifyStateChanged();
        return;
    }

    // A re-analysis with other settings keeps the fundamental, and with it the verdict on the
    // pitch.
    const bool keptFundamental = record->keepRoot && analysis != nullptr && result.analysis->f0Hz == f0Hz;
    // The verdict carries over only when the new fundamental equals the held one exactly.
    noClearPitch = result.noClearPitch || (keptFundamental && noClearPitch);
    // Held as shared const, so the published source and later readers share one unchanging
    // analysis.
    analysis = std::shared_ptr<const ResynthesisAnalysis>(std::move(result.analysis));
    // Pre-increment makes the first serial 1, leaving 0 for "none", as dropLocalAnalysis sets.
    analysisSerial = ++nextAnalysisSerial;
    analysisData = std::move(result.encoded);
    f0Hz = analysis->f0Hz;
    lastAnalysedFile = sourceFile;

    // A root is chosen afresh for a new file, or when a re-analysis has no root to keep.
    if (!record->keepRoot || rootHz <= 0.0)
    {
        rootSource = ResynthesisRootSource::detected;
        double root = f0Hz;
        const PitchHint hint = pitchHintFromName(sourceName);
        if (hint.found && hint.hz > 0.0 && f0Hz > 0.0)
        {
            // The name's pitch is moved by whole octaves toward the fundamental. Example: f0 446
            // Hz and a hint of 440 Hz give log2 ≈ 0.02, which rounds to 0 octaves, and the
            // candidate stays 440 Hz; f0 220 Hz with the same hint rounds to -1, giving 220 Hz.
            const double octaves = std::nearbyint(std::log2(f0Hz / hint.hz));
            const double candidate = hint.hz * std::exp2(octaves);
            // The candidate wins within a semitone. In the first example, 1200 x log2(440 / 446) ≈
            // -23 cents, so the root becomes 440 Hz from the file name. Farther away, the detected
            // fundamental is kept.
            if (std::fabs(1200.0 * std::log2(candidate / f0Hz)) <= 100.0)
            {
                root = candidate;
                rootSource = ResynthesisRootSource::fileName;
            }
        }
        rootHz = root;
    }

    truncated = result.truncated;
    // Checked again, because the file may have gone while the job ran.
    sourceAvailable = sourceFile.existsAsFile();
    encodedSize = base64Length(analysisData);
    publishSource();

    reportReady(sourceFile.getFullPathName());
    notifyStateChanged();
}

void ResynthesisManager::timerCallback()
{
    const juce::ScopedLock sl(lock);
    // Gives the provider a regular turn to prune retired sources under the state lock.
    provider.pruneRetired();
    const bool usable = sourceFileIsUsable();
    // Only a change in availability touches the status. No onStateChanged is sent here, so the
    // change shows at the next getStatus.
    if (usable != sourceAvailable)
    {
        sourceAvailable = usable;
        status.sourceAvailable = usable;
        // The file is back: "Source unavailable." no longer holds, and the status line shows
        // the held analysis again (or that none is loaded).
        if (usable && status.state == ResynthesisState::failed && status.text == unavailableText)
        {
            const bool held = analysis != nullptr;
            status.state = held ? ResynthesisState::ready : ResynthesisState::noSample;
            status.text = held ? readyText : noSampleText;
            status.hasAnalysis = held;
        }
    }
}

ResynthesisManager::Status ResynthesisManager::getStatus() const
{
    const juce::ScopedLock sl(lock);
    // Live members overwrite the stored status, so a snapshot never shows values older than the
    // manager's own.
    Status s = status;
    s.progress = progress.load();
    s.hasAnalysis = analysis != nullptr;
    s.sourceAvailable = sourceAvailable;
    s.fftSize = fftSize;
    s.window = window;
    s.rootHz = rootHz;
    s.f0Hz = f0Hz;
    s.rootSource = rootSource;
    s.encodedBytes = encodedSize;
    s.truncated = truncated;
    s.sourceName = sourceName;
    s.frameCount = frameCountOfHeldAnalysis();
    s.durationSeconds = analysis != nullptr ? s.frameCount * analysis->hopSeconds : 0.0;
    const bool hasPath = sourceFile.getFullPathName().isNotEmpty();
    if (hasPath)
        s.sourcePath = sourceFile.getFullPathName();
    s.notice = noClearPitchNotice();

    switch (s.state)
    {
        case ResynthesisState::noSample:
            s.text = noSampleText;
            break;
        case ResynthesisState::analysing:
            // Example: progress 0.42 for kick.wav reads "Analysing kick.wav... 42%"; without a
            // path it reads "Analysing... 42%".
            s.text = "Analysing" + (hasPath ? " " + sourceName : juce::String()) + "... "
                     + juce::String(static_cast<int>(std::nearbyint(100.0 * static_cast<double>(s.progress)))) + "%";
            break;
        case ResynthesisState::ready:
            // The no-clear-pitch notice takes the place of the summary line.
            if (s.notice.isNotEmpty())
            {
                s.text = s.notice;
                break;
            }
            // Example: "Pad.wav - 2.50 s, 215 frames, 1.5 KB". The name is left out when the
            // source is unavailable.
            s.text = (s.sourceAvailable && hasPath ? sourceName + " - " : juce::String())
                     + juce::String(s.durationSeconds, 2) + " s" + (s.truncated ? " (truncated)" : "") + ", "
                     + juce::String(s.frameCount) + " frames, " + sizeText(s.encodedBytes);
            break;
        case ResynthesisState::failed:
            // With the source present, the error text set when the failure happened stays.
            if (!s.sourceAvailable)
                s.text = unavailableText;
            break;
        default:
            break;
    }
    return s;
}

juce::ValueTree ResynthesisManager::buildStateNode(bool withSourceIdentity) const
{
    juce::ValueTree node(resynthesisStateId);
    if (withSourceIdentity)
        node.setProperty(sourceNamePropertyId, sourceName, nullptr);
    node.setProperty(fftSizePropertyId, fftSize, nullptr);
    const int w = static_cast<int>(window);
    // An out-of-range window writes an empty name, which restore reads back as hann.
    node.setProperty(windowIdPropertyId, w >= 0 && w < 3 ? juce::String(windowIds[w]) : juce::String(), nullptr);
    node.setProperty(rootHzPropertyId, rootHz, nullptr);
    node.setProperty(frameCountPropertyId, frameCountOfHeldAnalysis(), nullptr);
    node.setProperty(hopSecondsPropertyId, analysis != nullptr ? analysis->hopSeconds : 0.0, nullptr);
    node.setProperty(f0HzPropertyId, f0Hz, nullptr);
    if (withSourceIdentity && sourceFile.getFullPathName().isNotEmpty())
        node.setProperty(sourcePathPropertyId, sourceFile.getFullPathName(), nullptr);
    if (!analysisData.isEmpty())
        node.setProperty(analysisDataPropertyId, juce::var(analysisData), nullptr);
    return node;
}

void ResynthesisManager::stripSourceIdentity(juce::ValueTree& tree)
{
    auto node = tree.getChildWithName(resynthesisStateId);
    if (!node.isValid())
        return;
    node.removeProperty(sourceNamePropertyId, nullptr);
    node.removeProperty(sourcePathPropertyId, nullptr);
}

bool ResynthesisManager::restoreStateNode(const juce::ValueTree& node, juce::String& error)
{
    error = {};
    // The generation bump makes any running job's result stale before the held state is replaced.
    cancelRequested = true;
    ++generation;
    progress = 0.0f;

    // A missing or unaccepted size becomes 2048.
    fftSize = sanitisedFftSize(node.hasProperty(fftSizePropertyId) ? static_cast<int>(node[fftSizePropertyId]) : 2048);
    const juce::String windowText = node[windowIdPropertyId].toString();
    // Empty or unknown text leaves hann.
    window = ResynthesisWindow::hann;
    for (int i = 0; i < 3; ++i)
        if (windowText == windowIds[i])
        {
            window = static_cast<ResynthesisWindow>(i);
            break;
        }

    sourceName = node[sourceNamePropertyId].toString();
    const juce::String pathText = node[sourcePathPropertyId].toString();
    // A relative path cannot name the sample (and the framework refuses to parse one).
    sourceFile = pathText.isNotEmpty() && juce::File::isAbsolutePath(pathText) ? juce::File(pathText) : juce::File();
    sourceAvailable = sourceFileIsUsable();
    // A missing or non-numeric root reads as 0, which later falls back to the fundamental.
    const double storedRoot = static_cast<double>(node[rootHzPropertyId]);

    dropLocalAnalysis();

    const juce::MemoryBlock* data = node[analysisDataPropertyId].getBinaryData();
    // With no stored analysis, nothing is published; the status keeps only the source's identity
    // and settings.
    if (data == nullptr || data->isEmpty())
    {
        provider.publish(nullptr);
        resetStatus();
        status.sourceName = sourceName;
        status.sourcePath = pathText;
        status.sourceAvailable = sourceAvailable;
        status.fftSize = fftSize;
        status.window = window;
        notifyStateChanged();
        return true;
    }

    auto decoded = std::make_shared<ResynthesisAnalysis>();
    juce::String decodeError;
    if (!decodeResynthesisAnalysis(*data, *decoded, decodeError))
    {
        // The old analysis was already dropped, so the provider is cleared too, and nothing is
        // left playing.
        provider.publish(nullptr);
        error = decodeError.isNotEmpty() ? decodeError : juce::String("The stored analysis could not be read.");
        resetStatus();
        status.state = ResynthesisState::failed;
        status.text = error;
        status.sourceName = sourceName;
        status.sourcePath = pathText;
        status.sourceAvailable = sourceAvailable;
        status.fftSize = fftSize;
        status.window = window;
        notifyStateChanged();
        return false;
    }

    // A preset or host state can carry anything: a frame louder than the analyser ever makes
    // would play tens of dB above every real sample.
    limitAnalysisLevel(*decoded);
    analysis = std::move(decoded);
    analysisSerial = ++nextAnalysisSerial;
    // The stored bytes are kept as they came, so the next buildStateNode writes them back
    // unchanged.
    analysisData = *data;
    f0Hz = analysis->f0Hz;
    lastAnalysedFile = sourceFile;
    // Example: a missing stored root with f0 5 Hz is limited up to 20 Hz.
    rootHz = limitedRoot(storedRoot > 0.0 ? storedRoot : f0Hz);
    rootSource = ResynthesisRootSource::storedState;
    // The stored form keeps the fundamental exactly, and an analysis that found no clear pitch is
    // made against exactly the default root, which no detected fundamental ever lands on: so the
    // state still says why its root is middle C. A root moved away from it was the user's.
    noClearPitch = f0Hz == resynthesisDefaultRootHz && rootIsTheDefault();
    // Not read from the node, so a restored analysis always shows as whole.
    truncated = false;
    encodedSize = base64Length(analysisData);
    publishSource();

    // Names the source by the stored text even when it was not an absolute path and sourceFile
    // stayed empty.
    reportReady(pathText);
    notifyStateChanged();
    return true;
}

} // namespace tormeldrizzek
