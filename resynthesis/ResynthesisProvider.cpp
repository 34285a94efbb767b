#include "resynthesis/ResynthesisProvider.h"

#include <algorithm>

namespace tormeldrizzek
{

ResynthesisProvider::~ResynthesisProvider()
{
    shutdown();
}

void ResynthesisProvider::publish(std::unique_ptr<ResynthesisSource> source)
{
    // Room on the list is made before the exchange: once a source has left `current` the audio
    // thread may still hold it, so it must never be freed by a failing append.
    retired.reserve(retired.size() + 1);

    if (source == nullptr)
    {
        if (auto* previous = current.exchange(nullptr, std::memory_order_seq_cst))
            retired.emplace_back(previous);
        return;
    }

    source->stamp = ++lastStamp;
    if (auto* previous = current.exchange(source.release(), std::memory_order_seq_cst))
        retired.emplace_back(previous);
    pruneRetired();
}

void ResynthesisProvider::pruneRetired()
{
    const std::uint64_t seen = readerStamp.load(std::memory_order_acquire);
    retired.erase(std::remove_if(retired.begin(), retired.end(),
                                 [seen](const std::unique_ptr<ResynthesisSource>& s) { return s->stamp < seen; }),
                  retired.end());
}

void ResynthesisProvider::releaseRetired()
{
    retired.clear();
}

void ResynthesisProvider::shutdown()
{
    retired.clear();
    std::unique_ptr<ResynthesisSource> last(current.exchange(nullptr, std::memory_order_seq_cst));
}

const ResynthesisSource* ResynthesisProvider::acquire() noexcept
{
    const ResynthesisSource* source = current.load(std::memory_order_acquire);
    if (source != nullptr)
        readerStamp.store(source->stamp, std::memory_order_release);
    return source;
}

} // namespace tormeldrizzek
