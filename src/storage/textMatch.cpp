#include "storage/textMatch.h"

#include <sqlcipher/sqlite3.h>

#include <cstring>
#include <string>
#include <string_view>
#include <algorithm>
#include <vector>

namespace vlk::textmatch {

namespace {

// Whether LIKE reads these bytes as the UTF-8 they are: well-formed
// sequences only, and none of the characters it reads as U+FFFD. Only then
// is finding the bytes finding the characters.
bool IsPlainUtf8(std::string_view aText) {
  const auto *p = reinterpret_cast<const unsigned char *>(aText.data());
  const auto *end = p + aText.size();
  auto cont = [&](const unsigned char *q, unsigned char aLow, unsigned char aHigh) {
    return q < end && *q >= aLow && *q <= aHigh;
  };
  while (p < end) {
    const unsigned char b = *p;
    int n = 0;
    if (b < 0x80) {
      ++p;
      continue;
    }
    if (b >= 0xC2 && b <= 0xDF)
      n = cont(p + 1, 0x80, 0xBF) ? 2 : 0;
    else if (b >= 0xE0 && b <= 0xEF)
      n = cont(p + 1, b == 0xE0 ? 0xA0 : 0x80, b == 0xED ? 0x9F : 0xBF) && cont(p + 2, 0x80, 0xBF) &&
                  !(b == 0xEF && p[1] == 0xBF && p[2] >= 0xBE) // U+FFFE, U+FFFF
              ? 3
              : 0;
    else if (b >= 0xF0 && b <= 0xF4)
      n = cont(p + 1, b == 0xF0 ? 0x90 : 0x80, b == 0xF4 ? 0x8F : 0xBF) && cont(p + 2, 0x80, 0xBF) &&
                  cont(p + 3, 0x80, 0xBF)
              ? 4
              : 0;
    if (n == 0)
      return false;
    p += n;
  }
  return true;
}

// Folds ASCII letters; true when the text is plain UTF-8 (see above).
bool FoldInto(std::string_view aText, std::string &aOut) {
  aOut.resize(aText.size());
  unsigned char high = 0;
  for (size_t i = 0; i < aText.size(); ++i) {
    const char c = aText[i];
    high |= static_cast<unsigned char>(c);
    aOut[i] = (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c;
  }
  return !(high & 0x80) || IsPlainUtf8(aOut);
}

// The characters as LIKE reads them (SQLite's reader): a lead byte takes
// every continuation byte after it, a byte it cannot start from is a
// character of its own, and overlong ASCII, surrogates, U+FFFE and U+FFFF
// read as U+FFFD.
void DecodeInto(std::string_view aText, std::u32string &aOut) {
  aOut.clear();
  const auto *p = reinterpret_cast<const unsigned char *>(aText.data());
  const auto *end = p + aText.size();
  while (p < end) {
    char32_t c = *p++;
    if (c >= 0xC0) {
      c = c < 0xE0   ? c & 0x1F
          : c < 0xF0 ? c & 0x0F
          : c < 0xF8 ? c & 0x07
          : c < 0xFC ? c & 0x03
          : c < 0xFE ? c & 0x01
                     : 0;
      while (p < end && (*p & 0xC0) == 0x80)
        c = (c << 6) + (0x3F & *p++);
      if (c < 0x80 || (c & 0xFFFFF800) == 0xD800 || (c & 0xFFFFFFFE) == 0xFFFE)
        c = 0xFFFD;
    }
    aOut.push_back(c);
  }
}

// The argument as LIKE reads it: its text up to the first NUL. Stored
// UTF-8 is read as it lies (sqlite3_value_text would copy it to add a
// terminator).
bool TextOf(sqlite3_context *aCtx, sqlite3_value *aValue, std::string_view &aText) {
  const int type = sqlite3_value_type(aValue);
  if (type == SQLITE_NULL)
    return false;
  if (type == SQLITE_TEXT && sqlite3_user_data(aCtx)) {
    const auto *p = static_cast<const char *>(sqlite3_value_blob(aValue));
    const auto n = size_t(sqlite3_value_bytes(aValue));
    const void *nul = p ? std::memchr(p, 0, n) : nullptr;
    aText = p ? std::string_view(p, nul ? size_t(static_cast<const char *>(nul) - p) : n) : std::string_view();
    return true;
  }
  const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(aValue));
  aText = p ? std::string_view(p, std::strlen(p)) : std::string_view();
  return true;
}

bool Occurs(std::string_view aFolded, std::string_view aNeedle) {
  if (aNeedle.empty())
    return true;
  return memmem(aFolded.data(), aFolded.size(), aNeedle.data(), aNeedle.size()) != nullptr;
}

// The folded needles of a word list, and each as LIKE reads it when that
// is not plain UTF-8.
struct TNeedles {
  std::vector<std::string> Words;
  std::vector<std::u32string> Chars;
  std::vector<char> Plain;
};

void Fill(std::string_view aWords, bool aSplit, TNeedles &aOut) {
  std::string folded;
  FoldInto(aWords, folded);
  aOut.Words.clear();
  if (!aSplit) {
    aOut.Words.push_back(std::move(folded));
  } else {
    for (size_t start = 0; start < folded.size();) {
      const size_t end = std::min(folded.find(' ', start), folded.size());
      if (end > start)
        aOut.Words.push_back(folded.substr(start, end - start));
      start = end + 1;
    }
  }
  aOut.Chars.resize(aOut.Words.size());
  aOut.Plain.resize(aOut.Words.size());
  for (size_t i = 0; i < aOut.Words.size(); ++i) {
    aOut.Plain[i] = IsPlainUtf8(aOut.Words[i]);
    DecodeInto(aOut.Words[i], aOut.Chars[i]);
  }
}

// Kept with the statement while the list stays the same bound value;
// folded per row when SQLite does not keep it. Null for a NULL list.
const TNeedles *NeedlesOf(sqlite3_context *aCtx, sqlite3_value *aWords, bool aSplit) {
  if (const auto *cached = static_cast<const TNeedles *>(sqlite3_get_auxdata(aCtx, 1)))
    return cached;
  std::string_view text;
  if (!TextOf(aCtx, aWords, text))
    return nullptr;
  auto *n = new TNeedles;
  Fill(text, aSplit, *n);
  sqlite3_set_auxdata(aCtx, 1, n, [](void *p) { delete static_cast<TNeedles *>(p); });
  if (const auto *kept = static_cast<const TNeedles *>(sqlite3_get_auxdata(aCtx, 1)))
    return kept;
  static thread_local TNeedles once; // not kept: n is already deleted
  Fill(text, aSplit, once);
  return &once;
}

enum class TMode { One, All, Any };

void Contains(sqlite3_context *aCtx, sqlite3_value **aArgv, TMode aMode) {
  std::string_view text;
  const TNeedles *needles = nullptr;
  if (!TextOf(aCtx, aArgv[0], text) || !(needles = NeedlesOf(aCtx, aArgv[1], aMode != TMode::One))) {
    sqlite3_result_null(aCtx);
    return;
  }
  static thread_local std::string folded;
  static thread_local std::u32string chars;
  const bool plain = FoldInto(text, folded);
  bool decoded = false;
  // Bytes are compared where both sides are plain UTF-8; otherwise the
  // characters LIKE reads (a damaged or foreign text).
  auto occurs = [&](size_t i) {
    if (plain && needles->Plain[i])
      return Occurs(folded, needles->Words[i]);
    if (!decoded) {
      DecodeInto(folded, chars);
      decoded = true;
    }
    return chars.find(needles->Chars[i]) != std::u32string::npos;
  };
  const bool all = aMode != TMode::Any;
  bool result = all;
  for (size_t i = 0; i < needles->Words.size(); ++i)
    if (occurs(i) != all) {
      result = !all;
      break;
    }
  sqlite3_result_int(aCtx, result ? 1 : 0);
}

void Bit(sqlite3_context *aCtx, int, sqlite3_value **aArgv) {
  if (sqlite3_value_type(aArgv[0]) == SQLITE_NULL) {
    sqlite3_result_null(aCtx);
    return;
  }
  const sqlite3_int64 n = sqlite3_value_int64(aArgv[0]);
  const int bytes = sqlite3_value_bytes(aArgv[1]);
  const auto *blob = static_cast<const unsigned char *>(sqlite3_value_blob(aArgv[1]));
  const bool set = blob && n >= 0 && n / 8 < bytes && (blob[n / 8] >> (n % 8)) & 1;
  sqlite3_result_int(aCtx, set ? 1 : 0);
}

} // namespace

bool Register(sqlite3 *aDb, bool aTextIsUtf8) {
  constexpr int kFlags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
  const struct {
    const char *Name;
    int Args;
    void (*Fn)(sqlite3_context *, int, sqlite3_value **);
  } functions[] = {
      {"tolv_contains", 2, [](sqlite3_context *c, int, sqlite3_value **v) { Contains(c, v, TMode::One); }},
      {"tolv_contains_all", 2, [](sqlite3_context *c, int, sqlite3_value **v) { Contains(c, v, TMode::All); }},
      {"tolv_contains_any", 2, [](sqlite3_context *c, int, sqlite3_value **v) { Contains(c, v, TMode::Any); }},
      {"tolv_bit", 2, Bit},
  };
  for (const auto &f : functions)
    if (sqlite3_create_function_v2(aDb, f.Name, f.Args, kFlags, aTextIsUtf8 ? aDb : nullptr, f.Fn, nullptr,
                                   nullptr, nullptr) !=
        SQLITE_OK)
      return false;
  return true;
}

void TBitmap::Add(qint64 aId) {
  if (aId < 0 || aId >= kDenseIds) {
    fAside.insert(aId);
    return;
  }
  const qsizetype byte = qsizetype(aId / 8);
  if (byte >= fBytes.size())
    fBytes.append(byte + 1 - fBytes.size(), '\0');
  fBytes[byte] = char(fBytes[byte] | (1 << (aId % 8)));
}

bool TBitmap::Contains(qint64 aId) const {
  if (aId < 0 || aId >= kDenseIds)
    return fAside.contains(aId);
  return aId / 8 < fBytes.size() && (fBytes[qsizetype(aId / 8)] >> (aId % 8)) & 1;
}

} // namespace vlk::textmatch
