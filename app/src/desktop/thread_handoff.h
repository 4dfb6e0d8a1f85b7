#pragma once

// Marks where an object passes from one thread to another through GLib (a
// thread pool's queue, an idle source). GLib's locks are futexes that
// ThreadSanitizer does not see, so without the marks every such handoff
// reads as a race; in other builds they are nothing.

#if defined(__SANITIZE_THREAD__)
#define KETRILO_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KETRILO_TSAN 1
#endif
#endif

#ifdef KETRILO_TSAN
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

namespace app::desktop {

// Before the object at `address` is handed over.
inline void handing_over(void* address) {
#ifdef KETRILO_TSAN
  __tsan_release(address);
#else
  (void)address;
#endif
}

// On the receiving thread, before the object at `address` is used.
inline void taken_over(void* address) {
#ifdef KETRILO_TSAN
  __tsan_acquire(address);
#else
  (void)address;
#endif
}

// The object handed over, marked.
template <typename T> T* handed_over(T* object) {
  handing_over(object);
  return object;
}

} // namespace app::desktop
