// printf formatting as the Microsoft C runtime of the time does it (see afx.h):
// integer widths by the format's size prefix, floating point from 17
// significant digits rounded half up, three-digit exponents, "1.#INF"-style
// infinities and NaNs.
#include "afx.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Where the arguments come from: a captured list (Format) or a va_list (FormatV).
class ArgSource {
 public:
  // Virtual because VaSource has to end its va_list.
  virtual ~ArgSource() {}
  // bits: 16, 32 or 64; value sign- or zero-extended by isSigned.
  virtual long long Integer(int bits, bool isSigned) = 0;
  virtual double Real() = 0;
  virtual const char* String() = 0;
  virtual const void* Pointer() = 0;
};

// Cuts v to the given width and extends it again: 0xFFFF at 16 bits gives -1 signed and 65535
// unsigned. Widths other than 16 and 64 are treated as 32.
long long Narrow(unsigned long long v, int bits, bool isSigned) {
  if (bits == 64) return (long long)v;
  if (bits == 16) return isSigned ? (long long)(int16_t)v : (long long)(uint16_t)v;
  return isSigned ? (long long)(int32_t)v : (long long)(uint32_t)v;
}

// Arguments here carry their kind, so a mismatch between format and argument is converted or
// replaced instead of misread, and missing arguments give 0 or null.
class ListSource : public ArgSource {
 public:
  ListSource(const kdfmt::Arg* args, int count) : m_args(args), m_count(count) {}
  long long Integer(int bits, bool isSigned) override {
    const kdfmt::Arg* a = Next();
    if (!a) return 0;
    unsigned long long v = a->bits;
    // A double given to an integer conversion is cut toward zero: 3.9 with %d prints 3.
    if (a->kind == kdfmt::Arg::Double) v = (unsigned long long)(long long)a->d;
    if (a->kind == kdfmt::Arg::Str) v = (unsigned long long)(uintptr_t)a->s;
    return Narrow(v, bits, isSigned);
  }
  double Real() override {
    const kdfmt::Arg* a = Next();
    if (!a) return 0.0;
    if (a->kind == kdfmt::Arg::Double) return a->d;
    if (a->kind == kdfmt::Arg::Int) return (double)(long long)a->bits;
    if (a->kind == kdfmt::Arg::UInt) return (double)a->bits;
    return 0.0;
  }
  const char* String() override {
    const kdfmt::Arg* a = Next();
    if (!a) return nullptr;
    if (a->kind == kdfmt::Arg::Str || a->kind == kdfmt::Arg::Ptr) return a->s;
    return nullptr;   // a number given for %s: printed as "(null)" rather than read
  }
  const void* Pointer() override {
    const kdfmt::Arg* a = Next();
    if (!a) return nullptr;
    if (a->kind == kdfmt::Arg::Str) return a->s;
    if (a->kind == kdfmt::Arg::Ptr) return a->p;
    return (const void*)(uintptr_t)a->bits;
  }

 private:
  // Returns null once the list is used up, without moving the index further.
  const kdfmt::Arg* Next() { return m_index < m_count ? &m_args[m_index++] : nullptr; }
  const kdfmt::Arg* m_args;
  int m_count;
  int m_index = 0;
};

// A va_list has no type information, so the format must match what the caller passed; one wrong
// type also shifts the arguments after it.
class VaSource : public ArgSource {
 public:
  // Works on a copy, so the caller's list is not advanced and still needs its own va_end.
  explicit VaSource(va_list ap) { va_copy(m_ap, ap); }
  ~VaSource() override { va_end(m_ap); }
  long long Integer(int bits, bool isSigned) override {
    if (bits == 64) return va_arg(m_ap, long long);
    // Types smaller than int are promoted when passed through "...", so 16-bit values are fetched
    // as int as well.
    return Narrow((unsigned long long)(long long)va_arg(m_ap, int), bits, isSigned);
  }
  double Real() override { return va_arg(m_ap, double); }
  const char* String() override { return va_arg(m_ap, const char*); }
  const void* Pointer() override { return va_arg(m_ap, const void*); }

 private:
  va_list m_ap;
};

struct Spec {
  bool left = false, plus = false, space = false, alt = false, zero = false;
  int width = 0;
  // -1 means not given, which differs from 0: it selects the default of 6 for reals and leaves the
  // '0' flag in force for integers.
  int precision = -1;
};

// The decimal digits of a value: value = 0.d1d2d3... x 10^decpt. Infinities and
// NaNs carry the runtime's texts as "digits" (1#INF, 1#QNAN, 1#IND), which the
// rounding below then treats as the runtime does.
struct Digits {
  bool negative = false;
  std::string mantissa;   // up to 17 significant digits
  int decpt = 0;
};

// Examples: 0.25 gives "25" with decpt 0, and 1500 gives "15" with decpt 4. The sign is kept
// apart, also for -0.0.
Digits ToDigits(double v) {
  Digits d;
  d.negative = std::signbit(v);
  if (std::isinf(v)) {
    d.mantissa = "1#INF";
    d.decpt = 1;
    return d;
  }
  if (std::isnan(v)) {
    uint64_t bits;
    memcpy(&bits, &v, sizeof bits);
    // Bit 51, the top bit of the fraction in an IEEE double, marks a quiet NaN. A negative one
    // with no other fraction bits is the value x86 produces for invalid operations such as 0/0.
    bool quiet = (bits >> 51) & 1;
    uint64_t payload = bits & ((1ULL << 51) - 1);
    if (!quiet)
      d.mantissa = "1#SNAN";
    else if (d.negative && payload == 0)
      d.mantissa = "1#IND";
    else
      d.mantissa = "1#QNAN";
    d.decpt = 1;
    return d;
  }
  if (v == 0.0) {
    d.mantissa = "0";
    d.decpt = 0;
    return d;
  }
  char buf[64];
  // One digit before the point and 16 after make the 17 significant digits; later rounding starts
  // from this text, not from the binary value.
  snprintf(buf, sizeof buf, "%.16e", std::fabs(v));
  // buf: d.dddddddddddddddde[+-]XX
  d.mantissa += buf[0];
  const char* p = buf + 2;
  while (*p && *p != 'e') d.mantissa += *p++;
  int exp10 = atoi(p + 1);
  d.decpt = exp10 + 1;
  while (d.mantissa.size() > 1 && d.mantissa.back() == '0') d.mantissa.pop_back();
  return d;
}

// The runtime's rounding: keep `count` digits, pad with '0', round half up on
// the next digit (no rounding when count < 0). A carry out of the first digit
// moves the decimal point.
std::string RoundDigits(Digits& d, int count) {
  // The leading '0' is room for a carry. Keeping 3 digits of "9996" turns "0999" into "1000" and
  // raises decpt; without a carry the '0' is removed again.
  std::string buf = "0";
  size_t mi = 0;
  for (int i = 0; i < count; ++i) buf += mi < d.mantissa.size() ? d.mantissa[mi++] : '0';
  char next = mi < d.mantissa.size() ? d.mantissa[mi] : '\0';
  // Compares characters, so letters count as large digits: infinity with %.2f keeps "1#I", the
  // next 'N' rounds 'I' up to 'J', and the output is "1.#J".
  if (count >= 0 && next >= '5') {
    size_t k = buf.size() - 1;
    while (buf[k] == '9') buf[k--] = '0';
    buf[k] = (char)(buf[k] + 1);
  }
  if (buf[0] == '1')
    ++d.decpt;
  else
    buf.erase(0, 1);
  return buf;
}

// Places the point in the digit string and supplies zeros where digits run out. Digits "5" with
// decpt -2 and ndec 4 give "0.0050": two zeros for the negative decpt, then the 5, then a fill
// zero.
std::string FixedFromDigits(const std::string& digits, int decpt, int ndec, bool alt) {
  std::string out;
  if (decpt <= 0) {
    out = "0";
  } else {
    for (int i = 0; i < decpt; ++i) out += i < (int)digits.size() ? digits[i] : '0';
  }
  if (ndec > 0 || alt) out += '.';
  if (ndec > 0) {
    int zeros = decpt < 0 ? std::min(ndec, -decpt) : 0;
    out.append(zeros, '0');
    int from = decpt > 0 ? decpt : 0;
    for (int i = 0; i < ndec - zeros; ++i)
      out += (from + i) < (int)digits.size() ? digits[from + i] : '0';
  }
  return out;
}

// Reads at most ndec + 1 digits, so the extra digit that RoundDigits returns after a carry does no
// harm.
std::string ExpFromDigits(const std::string& digits, int exp10, int ndec, bool alt, bool caps) {
  std::string out;
  out += digits.empty() ? '0' : digits[0];
  if (ndec > 0 || alt) out += '.';
  for (int i = 1; i <= ndec; ++i) out += i < (int)digits.size() ? digits[i] : '0';
  char e[16];
  // Three exponent digits at least, so 1.5 prints as "1.500000e+000".
  snprintf(e, sizeof e, "%c%c%03d", caps ? 'E' : 'e', exp10 < 0 ? '-' : '+', exp10 < 0 ? -exp10 : exp10);
  out += e;
  return out;
}

// Removes trailing zeros of the fraction (and a bare point) before any exponent.
void CropZeros(std::string& s) {
  size_t dot = s.find('.');
  // Without a point there is no fraction, and the zeros of "100000" must stay. "1.500000e+000"
  // becomes "1.5e+000", and "2.00000" becomes "2".
  if (dot == std::string::npos) return;
  size_t e = s.find_first_of("eE", dot);
  size_t end = e == std::string::npos ? s.size() : e;
  size_t k = end;
  while (k > dot + 1 && s[k - 1] == '0') --k;
  if (k == dot + 1) k = dot;
  s.erase(k, end - k);
}

// Returns the text without a sign and reports that in negative, so the caller can put padding
// zeros between the two.
std::string FormatReal(double v, char type, const Spec& sp, bool& negative) {
  Digits d = ToDigits(v);
  negative = d.negative;
  int prec = sp.precision < 0 ? 6 : sp.precision;
  bool caps = type == 'E' || type == 'G';
  if (type == 'f') {
    // Digits to keep are those before the point plus prec. For 2.5 with %.0f that is 1; the next
    // digit 5 rounds up and gives "3". RoundDigits may raise d.decpt, so it has to run before
    // decpt is used again.
    std::string digits = RoundDigits(d, prec + d.decpt);
    return FixedFromDigits(digits, d.decpt, prec, sp.alt);
  }
  if (type == 'e' || type == 'E') {
    std::string digits = RoundDigits(d, prec + 1);
    // Zero has decpt 0, which would otherwise give an exponent of -1.
    int exp10 = d.mantissa == "0" ? 0 : d.decpt - 1;
    return ExpFromDigits(digits, exp10, prec, sp.alt, caps);
  }
  // g, G
  if (prec == 0) prec = 1;
  // Rounding comes before the choice of style, since a carry can change the magnitude: 999999.5
  // with 6 digits becomes magnitude 6 and prints as "1e+006".
  std::string digits = RoundDigits(d, prec);
  int magnitude = d.mantissa == "0" ? 0 : d.decpt - 1;
  std::string out;
  if (magnitude < -4 || magnitude >= prec)
    out = ExpFromDigits(digits, magnitude, prec - 1, sp.alt, caps);
  else
    out = FixedFromDigits(digits, d.decpt, prec - 1 - magnitude, sp.alt);
  if (!sp.alt) CropZeros(out);
  return out;
}

// Spaces go before the prefix, zeros between prefix and body: -42 with %05d gives "-0042". Left
// alignment overrides the '0' flag.
void Pad(std::string& out, const std::string& prefix, const std::string& body, const Spec& sp,
         bool zeroAllowed) {
  int len = (int)(prefix.size() + body.size());
  int padN = sp.width > len ? sp.width - len : 0;
  if (sp.left) {
    out += prefix;
    out += body;
    out.append(padN, ' ');
  } else if (sp.zero && zeroAllowed) {
    out += prefix;
    out.append(padN, '0');
    out += body;
  } else {
    out.append(padN, ' ');
    out += prefix;
    out += body;
  }
}

// Arguments are taken in the order a '*' width, a '*' precision, the value; both sources can be
// read forward just once, so this order must stay.
std::string FormatWith(const char* fmt, ArgSource& src) {
  std::string out;
  if (!fmt) return out;
  const char* p = fmt;
  while (*p) {
    if (*p != '%') {
      out += *p++;
      continue;
    }
    const char* specStart = p;
    ++p;
    if (*p == '%') {
      out += '%';
      ++p;
      continue;
    }
    Spec sp;
    // Flags may come in whatever order and repeat. Leading zeros are used up here, so the width
    // starts with another digit.
    for (;; ++p) {
      if (*p == '-') sp.left = true;
      else if (*p == '+') sp.plus = true;
      else if (*p == ' ') sp.space = true;
      else if (*p == '#') sp.alt = true;
      else if (*p == '0') sp.zero = true;
      else break;
    }
    if (*p == '*') {
      int w = (int)src.Integer(32, true);
      // A negative '*' width means left alignment with the positive width.
      if (w < 0) {
        sp.left = true;
        w = -w;
      }
      sp.width = w;
      ++p;
    } else {
      while (*p >= '0' && *p <= '9') sp.width = sp.width * 10 + (*p++ - '0');
    }
    if (*p == '.') {
      ++p;
      // A point with no digits after it means precision 0, not the default.
      sp.precision = 0;
      if (*p == '*') {
        int pr = (int)src.Integer(32, true);
        sp.precision = pr < 0 ? -1 : pr;
        ++p;
      } else {
        while (*p >= '0' && *p <= '9') sp.precision = sp.precision * 10 + (*p++ - '0');
      }
    }
    // A single 'l' stays at 32 bits because long has 32 on Windows, unlike on 64-bit Linux. A bare
    // 'I' is the pointer-sized prefix, here 64.
    int bits = 32;
    for (;;) {
      if (*p == 'h') { bits = 16; ++p; }
      else if (*p == 'l') {
        ++p;
        if (*p == 'l') { bits = 64; ++p; } else { bits = 32; }
      } else if (*p == 'L' || *p == 'w') { ++p; }
      else if (*p == 'I') {
        if (p[1] == '6' && p[2] == '4') { bits = 64; p += 3; }
        else if (p[1] == '3' && p[2] == '2') { bits = 32; p += 3; }
        else { bits = 64; ++p; }
      } else if (*p == 'z' || *p == 'j' || *p == 't') { bits = 64; ++p; }
      else break;
    }
    char type = *p;
    // A format that ends inside a conversion drops the unfinished part: "50%" gives "50".
    if (!type) break;
    ++p;
    switch (type) {
      case 'd':
      case 'i': {
        long long v = src.Integer(bits, true);
        char buf[64];
        // Negating in unsigned arithmetic also works for the smallest 64-bit value, whose positive
        // counterpart does not fit in long long.
        unsigned long long mag = v < 0 ? 0ULL - (unsigned long long)v : (unsigned long long)v;
        std::string body;
        // As in C, zero with an explicit precision of 0 prints no digits; a sign and the width
        // still apply.
        if (!(sp.precision == 0 && mag == 0)) {
          snprintf(buf, sizeof buf, "%llu", mag);
          body = buf;
        }
        if (sp.precision > (int)body.size()) body.insert(0, sp.precision - body.size(), '0');
        std::string prefix = v < 0 ? "-" : sp.plus ? "+" : sp.space ? " " : "";
        // An explicit precision switches off zero padding, so 7 with %05.2d is "07" after three
        // spaces.
        Pad(out, prefix, body, sp, sp.precision < 0);
        break;
      }
      case 'u':
      case 'o':
      case 'x':
      case 'X': {
        unsigned long long v = (unsigned long long)src.Integer(bits, false);
        if (bits == 32) v &= 0xFFFFFFFFULL;
        if (bits == 16) v &= 0xFFFFULL;
        char buf[80];
        std::string body;
        if (!(sp.precision == 0 && v == 0)) {
          snprintf(buf, sizeof buf, type == 'u' ? "%llu" : type == 'o' ? "%llo" : type == 'x' ? "%llx" : "%llX", v);
          body = buf;
        }
        if (sp.precision > (int)body.size()) body.insert(0, sp.precision - body.size(), '0');
        std::string prefix;
        // Octal gets a leading 0 just when the precision has not already supplied one: 8 with
        // %#.4o stays "0010". The value zero gets no prefix.
        if (sp.alt && v != 0) {
          if (type == 'o') {
            if (body.empty() || body[0] != '0') body.insert(0, "0");
          } else if (type == 'x') {
            prefix = "0x";
          } else if (type == 'X') {
            prefix = "0X";
          }
        }
        Pad(out, prefix, body, sp, sp.precision < 0);
        break;
      }
      case 'c':
      case 'C': {
        char c = (char)src.Integer(32, true);
        Pad(out, "", std::string(1, c), sp, false);
        break;
      }
      case 's':
      case 'S': {
        const char* s = src.String();
        std::string body = s ? s : "(null)";
        // The precision limits the text in bytes, and "(null)" is cut by it as well.
        if (sp.precision >= 0 && (size_t)sp.precision < body.size()) body.resize(sp.precision);
        Pad(out, "", body, sp, false);
        break;
      }
      case 'f':
      case 'F':
      case 'e':
      case 'E':
      case 'g':
      case 'G': {
        double v = src.Real();
        bool negative = false;
        std::string body = FormatReal(v, type == 'F' ? 'f' : type, sp, negative);
        std::string prefix = negative ? "-" : sp.plus ? "+" : sp.space ? " " : "";
        // Unlike for integers, a precision does not turn off zero padding: -1.5 with %08.2f gives
        // "-0001.50".
        Pad(out, prefix, body, sp, true);
        break;
      }
      case 'p': {
        const void* v = src.Pointer();
        char buf[32];
        // Sixteen uppercase digits without "0x".
        snprintf(buf, sizeof buf, "%016llX", (unsigned long long)(uintptr_t)v);
        Pad(out, "", buf, sp, false);
        break;
      }
      case 'n':
        // The argument is still taken, so the conversions after it get the right ones.
        src.Pointer();   // not written
        break;
      default:
        // Not a conversion: the runtime prints the character itself.
        (void)specStart;
        // No argument is taken, and flags and width are dropped: "%5y" gives "y".
        out += type;
        break;
    }
  }
  // The framework's buffer ends at the first zero byte (a "%c" of 0).
  size_t nul = out.find('\0');
  if (nul != std::string::npos) out.resize(nul);
  return out;
}

}  // namespace

void CString::FormatArgs(LPCSTR lpszFormat, const kdfmt::Arg* args, int count) {
  ListSource src(args, count);
  // The result is built in full before m_str changes, so an argument may point into this string's
  // own text.
  m_str = FormatWith(lpszFormat, src);
}

void CString::FormatV(LPCSTR lpszFormat, va_list argList) {
  VaSource src(argList);
  m_str = FormatWith(lpszFormat, src);
}

void CString::AppendFormatV(LPCSTR lpszFormat, va_list argList) {
  VaSource src(argList);
  // FormatWith finishes before the append, so the current text can safely serve as an argument
  // here too.
  m_str += FormatWith(lpszFormat, src);
}
