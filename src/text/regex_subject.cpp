#include "text/regex_subject.h"

#include <utility>

namespace tessaly {
namespace {

// The memory of a taken-in text.
struct Buffers {
  std::string gbk;
  // Sized for the longest UTF-8 form and left uninitialised: only the bytes
  // the conversion writes are touched.
  std::unique_ptr<char[]> utf8;
  std::size_t utf8Capacity = 0;
  std::vector<CodePageMark> marks;
};

// Buffers of ended subjects wait here for the next subject built on the
// same thread: fresh memory for every page costs a page fault every 4 KB,
// more than the conversion itself. Only memory is kept, never a text, and
// only a little of it.
constexpr std::size_t kSpareCount = 2;
constexpr std::size_t kLargestSpare = 8u << 20;

#ifdef __MINGW32__
// MinGW's emulated thread storage may be freed before the thread's
// destructors run, so a destructor must not reach thread storage: there no
// buffers are kept.
struct Spare {
  std::vector<Buffers> buffers;
};

Spare* spare() { return nullptr; }
#else
thread_local bool t_spareGone = false;  // trivially destructible: readable at thread exit

struct Spare {
  std::vector<Buffers> buffers;
  ~Spare() { t_spareGone = true; }
};

Spare* spare() {
  if (t_spareGone) return nullptr;
  thread_local Spare kept;
  return &kept;
}
#endif

Buffers takeBuffers() {
  Spare* kept = spare();
  if (kept == nullptr || kept->buffers.empty()) return {};
  Buffers taken = std::move(kept->buffers.back());
  kept->buffers.pop_back();
  return taken;
}

}  // namespace

struct RegexSubject::Forms {
  Buffers buffers;
  std::size_t utf8Size = 0;
  bool tooLarge = false;

  Forms() = default;
  Forms(const Forms&) = delete;
  Forms& operator=(const Forms&) = delete;
  ~Forms() {
    if (!buffers.utf8 || buffers.gbk.capacity() > kLargestSpare) return;
    Spare* kept = spare();
    if (kept != nullptr && kept->buffers.size() < kSpareCount) {
      kept->buffers.push_back(std::move(buffers));
    }
  }
};

RegexSubject::RegexSubject() = default;

RegexSubject::RegexSubject(std::string_view gbk) {
  if (gbk.empty()) return;
  auto taken = std::make_shared<Forms>();
  if (gbk.size() >= kMaxSize) {
    taken->tooLarge = true;
  } else {
    Buffers& b = taken->buffers;
    b = takeBuffers();
    b.gbk.assign(gbk);
    const std::size_t capacity = gbkToUtf8Capacity(gbk.size());
    if (b.utf8Capacity < capacity) {
      b.utf8.reset(new char[capacity]);
      b.utf8Capacity = capacity;
    }
    taken->utf8Size = gbkToUtf8Into(gbk, b.utf8.get(), b.marks);
  }
  m_forms = std::move(taken);
}

const RegexSubject::Forms& RegexSubject::forms() const {
  static const Forms empty;
  return m_forms ? *m_forms : empty;
}

std::string_view RegexSubject::gbk() const { return forms().buffers.gbk; }
std::string_view RegexSubject::utf8() const {
  return {forms().buffers.utf8.get(), forms().utf8Size};
}
const std::vector<CodePageMark>& RegexSubject::marks() const { return forms().buffers.marks; }
bool RegexSubject::tooLarge() const { return forms().tooLarge; }

}  // namespace tessaly
