#pragma once
// A waitable first-in first-out queue of item pointers. The queue owns its
// nodes, never its items. Its manual-reset queue event is set while the list
// is not empty; two optional extra events end a wait with 7 and 12.

#include "core/foundation/vmsync.h"
#include "core/protocol/results.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <new>

template <class T>
class VMWaitQueue {
public:
    VMWaitQueue() : m_queueEvent(true, false) {}
    virtual ~VMWaitQueue() {
        VMLock lock(m_listLock);
        while (m_head) {
            Node* next = m_head->next;
            delete m_head;
            m_head = next;
        }
        while (m_spare) {
            Node* next = m_spare->next;
            delete m_spare;
            m_spare = next;
        }
        m_tail = m_cursor = nullptr;
        m_queueEvent.ResetEvent();
    }
    VMWaitQueue(const VMWaitQueue&) = delete;
    VMWaitQueue& operator=(const VMWaitQueue&) = delete;

    // Links the item at the tail and sets the queue event. A node that cannot
    // be allocated drops the item (false).
    bool Append(T item) {
        VMLock lock(m_listLock);
        Node* node = m_spare;
        if (node) {
            m_spare = node->next;
            --m_spareCount;
            *node = Node{item, nullptr};
        } else {
            node = new (std::nothrow) Node{item, nullptr};
            if (!node) return false;
        }
        const bool wasEmpty = m_head == nullptr;
        if (m_tail)
            m_tail->next = node;
        else
            m_head = node;
        m_tail = node;
        ++m_count;
        // The event changes only under the list lock, with the list: it is
        // set already when the list held a node.
        if (wasEmpty) m_queueEvent.SetEvent();
        return true;
    }

    // Waits up to ms for an item and hands out the next one in peek order
    // (unlinked when unlink is set). 0, 7 (extra event 1), 12 (extra event 2)
    // or 8 (time-out or failed wait).
    long GetItem(T& item, uint32_t ms, bool unlink) {
        {
            // The queue event is set while the list holds a node, and it
            // comes first among the events: a node there is handed out
            // without a wait.
            VMLock lock(m_listLock);
            if (m_head) {
                HandOutLocked(item, unlink);
                return vmproto::kResultOk;
            }
        }
        // A look without a wait (ms 0) reads no clock.
        const bool timed = ms != 0 && ms != VM_INFINITE;
        const auto start = timed ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};
        for (;;) {
            std::array<platform::Waitable*, 3> list{m_queueEvent.GetHandle(), nullptr, nullptr};
            std::size_t count = 1;
            int index1 = -1, index2 = -1;
            if (m_extra1) {
                index1 = static_cast<int>(count);
                list[count++] = m_extra1;
            }
            if (m_extra2) {
                index2 = static_cast<int>(count);
                list[count++] = m_extra2;
            }
            uint32_t wait = ms;
            if (timed) {
                const auto elapsed =
                    std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                        .count();
                wait = elapsed >= ms ? 0 : static_cast<uint32_t>(ms - elapsed);
            }
            const int result = platform::waitForAny(std::span<platform::Waitable* const>(list.data(), count), wait);
            if (result < 0) return vmproto::kResultTimeout;
            if (result == index1) return vmproto::kResultShutdown;
            if (result == index2) return vmproto::kResultDisconnected;
            if (result != 0) return vmproto::kResultTimeout;

            VMLock lock(m_listLock);
            if (!m_head) {
                // Emptied by another consumer between the wake-up and the lock.
                m_queueEvent.ResetEvent();
                if (wait == 0) return vmproto::kResultTimeout;
                continue;
            }
            HandOutLocked(item, unlink);
            return vmproto::kResultOk;
        }
    }

    // Unlinks the first node holding the item; false when none does.
    bool Remove(T item) {
        VMLock lock(m_listLock);
        for (Node* node = m_head; node; node = node->next) {
            if (node->item == item) {
                UnlinkLocked(node);
                return true;
            }
        }
        return false;
    }

    bool IsEmpty() {
        VMLock lock(m_listLock);
        return m_head == nullptr;
    }

    std::size_t GetCount() {
        VMLock lock(m_listLock);
        return m_count;
    }

    // Unlinks and hands out the oldest item without waiting; false when empty.
    bool TakeHead(T& item) {
        VMLock lock(m_listLock);
        if (!m_head) return false;
        item = m_head->item;
        UnlinkLocked(m_head);
        return true;
    }

    void SetExtraEvent1(VMHandle handle) { m_extra1 = handle; }
    void SetExtraEvent2(VMHandle handle) { m_extra2 = handle; }
    VMHandle GetExtraEvent1() const { return m_extra1; }
    VMHandle GetExtraEvent2() const { return m_extra2; }
    VMHandle GetQueueEvent() const { return m_queueEvent.GetHandle(); }
    VMCriticalSection& GetListLock() { return m_listLock; }

protected:
    struct Node {
        T item;
        Node* next;
    };

    // The item at the cursor (from the head again once it ran past the
    // tail); the cursor moves on. Call under the list lock, with a node there.
    void HandOutLocked(T& item, bool unlink) {
        if (!m_cursor) m_cursor = m_head;
        Node* node = m_cursor;
        item = node->item;
        m_cursor = node->next;
        if (unlink) UnlinkLocked(node);
    }

    // The oldest node's item without moving the cursor; call under the list lock.
    Node* HeadLocked() const { return m_head; }

    void UnlinkLocked(Node* target) {
        Node* previous = nullptr;
        Node* node = m_head;
        while (node && node != target) {
            previous = node;
            node = node->next;
        }
        if (!node) return;
        if (m_cursor == node) m_cursor = node->next;
        if (previous)
            previous->next = node->next;
        else
            m_head = node->next;
        if (m_tail == node) m_tail = previous;
        // A few nodes are kept for the next items: a transfer queues and
        // takes one packet at a time.
        if (m_spareCount < kSpareNodes) {
            node->next = m_spare;
            m_spare = node;
            ++m_spareCount;
        } else {
            delete node;
        }
        --m_count;
        if (!m_head) {
            m_cursor = nullptr;
            m_queueEvent.ResetEvent();
        }
    }

    VMCriticalSection m_listLock;

private:
    static constexpr std::size_t kSpareNodes = 8;
    Node* m_spare = nullptr;  // unlinked nodes kept for reuse
    std::size_t m_spareCount = 0;
    Node* m_head = nullptr;
    Node* m_tail = nullptr;
    Node* m_cursor = nullptr;
    std::size_t m_count = 0;
    VMHandle m_extra1 = nullptr;
    VMHandle m_extra2 = nullptr;
    VMEvent m_queueEvent;
};
