#include "console/shell/qt/backing_store_warm_up.h"

#include <QBackingStore>
#include <QEvent>
#include <QImage>
#include <QPaintDevice>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdint>
#include <mutex>

#include <sys/mman.h>
#include <unistd.h>

namespace radurad {

namespace {

std::mutex g_hookLock;
std::function<void()>& StepHook() {
    static std::function<void()> hook;
    return hook;
}

// Events that reach the window while the start goes on and never paint,
// resize or free its backing store: children and actions coming and going,
// layouts, polish, texts, a modal window over it. Any other event stops the
// thread first.
bool LeavesStoreAlone(QEvent::Type type) {
    switch (type) {
        case QEvent::ChildAdded:
        case QEvent::ChildPolished:
        case QEvent::ChildRemoved:
        case QEvent::ActionAdded:
        case QEvent::ActionChanged:
        case QEvent::ActionRemoved:
        case QEvent::LayoutRequest:
        case QEvent::Polish:
        case QEvent::PolishRequest:
        case QEvent::MetaCall:
        case QEvent::Timer:
        case QEvent::DynamicPropertyChange:
        case QEvent::WindowTitleChange:
        case QEvent::WindowIconChange:
        case QEvent::ModifiedChange:
        case QEvent::StatusTip:
        case QEvent::UpdateLater:  // only marks a region for the next paint
        case QEvent::WindowBlocked:  // a modal window opened over it
        case QEvent::WindowUnblocked:
            return true;
        default:
            return false;
    }
}

// Maps the pages (in steps, so that a stop is seen soon) and then reads one
// byte of each: the read is what makes the page's translation ready for the
// painting thread too. True when it went through every page.
bool WarmPages(const char* begin, const char* end, const std::atomic<bool>& stop,
               const std::function<void()>& hook) {
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    const uintptr_t first = reinterpret_cast<uintptr_t>(begin) & ~(uintptr_t(page) - 1);
    const char* from = reinterpret_cast<const char*>(first);
    constexpr size_t kMapStep = size_t{256} << 10;
#ifdef MADV_POPULATE_WRITE
    for (const char* p = from; p < end && !stop.load(std::memory_order_relaxed); p += kMapStep) {
        if (hook) hook();
        // Refused by kernels without it: the reads below fault them in instead.
        ::madvise(const_cast<char*>(p), std::min<size_t>(kMapStep, static_cast<size_t>(end - p)), MADV_POPULATE_WRITE);
    }
#endif
    constexpr size_t kPagesPerStep = 16;
    for (const char* p = from; p < end && !stop.load(std::memory_order_relaxed);) {
        if (hook) hook();
        for (size_t i = 0; i < kPagesPerStep && p < end; ++i, p += page)
            (void)__atomic_load_n(std::max(p, begin), __ATOMIC_RELAXED);
    }
    return !stop.load(std::memory_order_relaxed);
}

}  // namespace

void BackingStoreWarmUp::SetStepHookForTests(std::function<void()> hook) {
    std::lock_guard lk(g_hookLock);
    StepHook() = std::move(hook);
}

BackingStoreWarmUp::BackingStoreWarmUp(QWidget* window) : m_window(window) {
    if (!window || !window->isWindow() || !window->isVisible()) return;
    QBackingStore* store = window->backingStore();
    m_platformWindow = window->windowHandle();
    if (!store || !m_platformWindow) return;
    // The size the window's first paint asks for: that paint then keeps it.
    store->resize(window->size());
    QPaintDevice* device = store->paintDevice();
    if (!device || device->devType() != QInternal::Image) return;
    const QImage& image = *static_cast<const QImage*>(device);
    if (image.isNull()) return;
    const char* begin = reinterpret_cast<const char*>(image.constBits());
    const char* end = begin + image.sizeInBytes();
    // Watched before the thread starts: nothing reaches the store unseen.
    window->installEventFilter(this);
    m_platformWindow->installEventFilter(this);
    std::function<void()> hook;
    {
        std::lock_guard lk(g_hookLock);
        hook = StepHook();
    }
    m_thread = std::thread([this, begin, end, hook = std::move(hook)] {
        if (WarmPages(begin, end, m_stop, hook)) m_done = true;
    });
    m_started = true;
}

BackingStoreWarmUp::~BackingStoreWarmUp() {
    Stop();
}

void BackingStoreWarmUp::Stop() {
    if (!m_thread.joinable()) return;
    m_stop = true;
    m_thread.join();
    if (m_window) m_window->removeEventFilter(this);
    if (m_platformWindow) m_platformWindow->removeEventFilter(this);
}

bool BackingStoreWarmUp::eventFilter(QObject*, QEvent* event) {
    if (m_thread.joinable() && !LeavesStoreAlone(event->type())) Stop();
    return false;
}

}  // namespace radurad
