#include "resynthesis/ResynthesisAnalyser.h"

#include "resynthesis/ResynthesisCodec.h"
#include "resynthesis/ResynthesisFirstPass.h"
#include "resynthesis/ResynthesisFundamental.h"
#include "resynthesis/ResynthesisSourceReader.h"
#include "resynthesis/ResynthesisSpectralAnalysis.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace tormeldrizzek
{
namespace
{
ResynthesisAnalysisResult cancelledResult()
{
    ResynthesisAnalysisResult result;
    result.cancelled = true;
    return result;
}

ResynthesisAnalysisResult failedResult(const juce::String& error, bool truncated)
{
    ResynthesisAnalysisResult result;
    result.error = error;
    result.truncated = truncated;
    return result;
}

// Subtracts the signal's mean. A recording's DC offset is no partial, but its leakage fills the
// lowest bins, where the spectral fallback of the fundamental detection would take it for one.
// Returns the largest magnitude left.
float removeDc(std::vector<float>& samples)
{
    const double mean = resynthesisSampleMean(samples);
    float loudest = 0.0f;
    for (float& s : samples)
    {
        s = (float) (s - mean);
        loudest = std::max(loudest, std::abs(s));
    }
    return loudest;
}

// A fundamental the signal does not hold for at least this many periods is no pitch but a click.
constexpr double fewestPeriods = 2.0;

bool holdsAnyPeak(const ResynthesisAnalysis& analysis) noexcept
{
    for (float a : analysis.amplitudes)
        if (a > 0.0f)
            return true;
    return false;
}
} // namespace

ResynthesisAnalysisResult analyseResynthesisFile(const ResynthesisAnalysisRequest& request, std::atomic<bool>& cancel,
                                                 std::atomic<float>& progress)
{
    progress.store(0.0f);
    if (cancel.load())
        return cancelledResult();

    const juce::String fileName = request.file.getFileName();
    ResynthesisMonoSource source;
    juce::String error;
    switch (readResynthesisSource(request.file, cancel, source, error))
    {
        case ResynthesisStepResult::ok:
            break;
        case ResynthesisStepResult::cancelled:
            return cancelledResult();
        case ResynthesisStepResult::failed:
            return failedResult(error, false);
    }
    const bool truncated = source.truncated;
    progress.store(0.1f);
    if (cancel.load())
        return cancelledResult();

    const juce::String notAnalysed = "Could not analyse " + fileName + ".";
    const juce::String noFundamental = "Could not determine the fundamental frequency of " + fileName + ".";
    try
    {
        const float loudest = removeDc(source.samples);
        const float* samples = source.samples.data();
        const int count = (int) source.samples.size();
        const double rate = source.sampleRate;

        double f0 = request.f0Hint;
        bool noClearPitch = false;
        if (!(f0 > 0.0))
        {
            // At or below the reader's silence, nothing but DC was there to analyse.
            if (!(loudest > resynthesisSilentPeak))
                return failedResult(noFundamental, truncated);
            f0 = detectFundamental(samples, count, rate, cancel, &progress, 0.1f, 0.3f);
            if (cancel.load())
                return cancelledResult();
            // A sound without a pitch still plays, from a stated root the user can change.
            if (!(f0 > 0.0) || !std::isfinite(f0))
            {
                f0 = resynthesisDefaultRootHz;
                noClearPitch = true;
            }
            if (count * f0 / rate < fewestPeriods)
                return failedResult(noFundamental, truncated);
        }
        progress.store(0.3f);
        const int fftSize = ResynthesisFft::isAccepted(request.fftSize) ? request.fftSize : 2048;

        ResynthesisStftSummary summary;
        switch (
            runFirstStftPass(samples, count, rate, fftSize, request.window, cancel, &progress, 0.3f, 0.55f, summary))
        {
            case ResynthesisStepResult::ok:
                break;
            case ResynthesisStepResult::cancelled:
                return cancelledResult();
            case ResynthesisStepResult::failed:
                return failedResult(notAnalysed, truncated);
        }
        if (cancel.load())
            return cancelledResult();

        auto analysis = std::make_unique<ResynthesisAnalysis>();
        switch (runSecondStftPass(samples, count, rate, summary, request.window, f0, *analysis, cancel, &progress,
                                  0.55f, 0.9f))
        {
            case ResynthesisStepResult::ok:
                break;
            case ResynthesisStepResult::cancelled:
                return cancelledResult();
            case ResynthesisStepResult::failed:
                return failedResult(notAnalysed, truncated);
        }

        // Nothing to play (a click, or only DC under a fundamental taken over from an earlier
        // analysis) must not come back as a ready sample.
        if (!holdsAnyPeak(*analysis))
            return failedResult(noFundamental, truncated);
        normaliseAnalysis(*analysis);
        progress.store(0.95f);
        if (cancel.load())
            return cancelledResult();

        ResynthesisAnalysisResult result;
        result.truncated = truncated;
        result.noClearPitch = noClearPitch;
        result.encoded = encodeResynthesisAnalysis(*analysis);
        if (result.encoded.isEmpty())
            return failedResult("Could not encode the analysis.", truncated);
        progress.store(1.0f);
        result.analysis = std::move(analysis);
        return result;
    }
    catch (const std::bad_alloc&)
    {
        // Twenty seconds of audio bound every buffer, but a starved machine must still get a
        // sentence instead of losing the host.
        return failedResult(notAnalysed, truncated);
    }
}

bool resynthesisFileAnalyses(const juce::File& file, juce::String& error)
{
    bool readWhole = false;
    if (!resynthesisSourceOpens(file, error, &readWhole))
        return false;
    if (!readWhole)
        return true;
    std::atomic<bool> cancel{ false };
    std::atomic<float> progress{ 0.0f };
    ResynthesisAnalysisRequest request;
    request.file = file;
    const auto result = analyseResynthesisFile(request, cancel, progress);
    if (result.analysis != nullptr)
        return true;
    error = result.error.isNotEmpty() ? result.error : juce::String("Could not analyse the file.");
    return false;
}

} // namespace tormeldrizzek
