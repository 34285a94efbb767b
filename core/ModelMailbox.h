#pragma once
// A lock-free hand-over of heap-built objects to the audio thread and back: builder threads
// offer an object, the audio thread takes it, uses it, and retires what it no longer needs; the
// builders free the retired objects. The audio thread therefore never allocates or frees.
// Builders must be serialised by their caller (one lock around offer, collect and clear).
#include <array>
#include <atomic>
#include <memory>

namespace tormeldrizzek
{
template <typename Item>
class ModelMailbox
{
public:
    ModelMailbox() = default;
    ~ModelMailbox() { clear(); }
    ModelMailbox(const ModelMailbox&) = delete;
    ModelMailbox& operator=(const ModelMailbox&) = delete;

    // Builder: frees what the audio thread retired, then offers the item, freeing an earlier
    // offer the audio thread has not taken yet.
    void offer(std::unique_ptr<Item> item)
    {
        collect();
        delete pending.exchange(item.release(), std::memory_order_acq_rel);
    }

    // Builder: frees every retired item.
    void collect()
    {
        for (auto& slot : retired)
            delete slot.exchange(nullptr, std::memory_order_acquire);
    }

    // While the audio thread is not running: frees everything, offered and retired.
    void clear()
    {
        collect();
        delete pending.exchange(nullptr, std::memory_order_acquire);
    }

    // Audio thread: the offered item, or null. Only builders empty the retired slots, so an item
    // is handed out only while a slot is free; retiring it later then always finds that slot.
    // Hold at most one taken item at a time.
    Item* take() noexcept
    {
        for (auto& slot : retired)
            if (slot.load(std::memory_order_acquire) == nullptr)
                return pending.exchange(nullptr, std::memory_order_acq_rel);
        return nullptr;
    }

    // Audio thread: hands an item back for a builder to free. False only when the rule of take
    // was broken and every slot is full; the caller then keeps the item.
    bool retire(Item* item) noexcept
    {
        for (auto& slot : retired)
        {
            Item* expected = nullptr;
            if (slot.compare_exchange_strong(expected, item, std::memory_order_release, std::memory_order_relaxed))
                return true;
        }
        return false;
    }

    // Any thread: whether an offer waits to be taken.
    bool hasOffer() const noexcept { return pending.load(std::memory_order_acquire) != nullptr; }

private:
    std::atomic<Item*> pending{ nullptr };
    std::array<std::atomic<Item*>, 2> retired{};
};
} // namespace tormeldrizzek
