// vorlatrace: what the program does when a user opens a picture and extracts its outlines,
// without a window. Each input is opened, binarized, optionally straightened, traced, and
// written in the formats the -o files ask for.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/SymbolRecord.h"
#include "document/HeadlessView.h"
#include "document/SymbolFileIO.h"
#include "document/VorlaScanDoc.h"
#include "imaging/ImagingKit.h"

namespace vorla {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

const char kUsage[] =
    "Usage: vorlatrace [options] INPUT...\n"
    "Traces the outlines of each picture as the program does when a picture is opened and\n"
    "its outlines extracted, and writes the symbol data.\n"
    "\n"
    "Options:\n"
    "  -t N          threshold, 10 to 246 (default 128); lighter pixels are paper\n"
    "  --rotate N    straighten by N hundredths of a degree first, as the tilt line does\n"
    "  --trace MODE  standard (default): the outline extraction; faithful: outlines that\n"
    "                keep every mark and edge of the picture\n"
    "  --despeckle N with --trace faithful, drop specks and holes of at most N pixels\n"
    "                (default 2; 0 keeps everything); the report counts the marks above it\n"
    "  --report[=json]  print how faithful the outlines are to the binarized picture, one\n"
    "                line per picture, on standard output (standard error when -o - writes\n"
    "                there)\n"
    "  -o FILE       write the result; the format follows the extension:\n"
    "                  .vsym  symbol file\n"
    "                  .svg   SVG drawing\n"
    "                  .txt   text: '# width height count', then 'x y kind' per point\n"
    "                  .bmp   the binarized picture\n"
    "                  -      text on standard output\n"
    "                several -o are allowed; with several inputs every FILE must contain\n"
    "                {} (replaced by the input's name without folder and extension) or be -\n"
    "  -h, --help    show this help\n"
    "\n"
    "One line per picture goes to standard error. Exit status: 0 when every input was\n"
    "traced, 1 when any failed (the others are still processed), 2 for bad usage.\n";

enum class Format { kSymbol, kSvg, kText, kBitmap };

struct Output {
  std::string pattern;
  Format format;
};

enum class Report { kNone, kText, kJson };

struct Options {
  int threshold = 128;
  int32_t rotate = 0;
  TraceMode trace = TraceMode::kStandard;
  int32_t despeckle = kDefaultDespeckle;
  Report report = Report::kNone;
  std::vector<Output> outputs;
  std::vector<std::string> inputs;
  bool help = false;
};

bool EndsWith(const std::string& s, const char* suffix) {
  const size_t n = std::strlen(suffix);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    const char c = s[s.size() - n + i];
    if ((c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) != suffix[i]) return false;
  }
  return true;
}

bool FormatOf(const std::string& file, Format* format) {
  if (file == "-" || EndsWith(file, ".txt"))
    *format = Format::kText;
  else if (EndsWith(file, ".vsym"))
    *format = Format::kSymbol;
  else if (EndsWith(file, ".svg"))
    *format = Format::kSvg;
  else if (EndsWith(file, ".bmp"))
    *format = Format::kBitmap;
  else
    return false;
  return true;
}

// A whole decimal integer in [lo, hi], nothing else around it.
bool ParseInt(const char* text, long lo, long hi, long* value) {
  if (!text || !*text) return false;
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
  *value = v;
  return true;
}

// Fills options from the command line; false with a reason for bad usage.
bool ParseArguments(int argc, char** argv, Options* options, std::string* why) {
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
      options->inputs.push_back(arg);
      continue;
    }
    // An option's value is the next argument, or follows '=' for the long option.
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) {
        *why = std::string(name) + " needs a value";
        return nullptr;
      }
      return argv[++i];
    };
    long v = 0;
    if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "-h" || arg == "--help") {
      options->help = true;
    } else if (arg == "-t") {
      const char* text = value("-t");
      if (!text) return false;
      if (!ParseInt(text, 10, 246, &v)) {
        *why =
            "the threshold must be a whole number from 10 to 246, not '" + std::string(text) + "'";
        return false;
      }
      options->threshold = int(v);
    } else if (arg == "--rotate" || arg.rfind("--rotate=", 0) == 0) {
      const char* text = arg == "--rotate" ? value("--rotate") : argv[i] + 9;
      if (!text) return false;
      // Anything beyond a full turn either way is a mistake rather than an angle.
      if (!ParseInt(text, -36000, 36000, &v)) {
        *why = "--rotate takes hundredths of a degree from -36000 to 36000, not '" +
               std::string(text) + "'";
        return false;
      }
      options->rotate = int32_t(v);
    } else if (arg == "--trace" || arg.rfind("--trace=", 0) == 0) {
      const char* text = arg == "--trace" ? value("--trace") : argv[i] + 8;
      if (!text) return false;
      if (!ParseTraceMode(text, options->trace)) {
        *why = "--trace takes standard or faithful, not '" + std::string(text) + "'";
        return false;
      }
    } else if (arg == "--despeckle" || arg.rfind("--despeckle=", 0) == 0) {
      const char* text = arg == "--despeckle" ? value("--despeckle") : argv[i] + 12;
      if (!text) return false;
      if (!ParseInt(text, 0, 1000000000, &v)) {
        *why = "--despeckle takes a whole number of pixels from 0, not '" + std::string(text) + "'";
        return false;
      }
      options->despeckle = int32_t(v);
    } else if (arg == "--report" || arg == "--report=text") {
      options->report = Report::kText;
    } else if (arg == "--report=json") {
      options->report = Report::kJson;
    } else if (arg.rfind("--report=", 0) == 0) {
      *why = "--report takes text or json, not '" + arg.substr(9) + "'";
      return false;
    } else if (arg == "-o") {
      const char* text = value("-o");
      if (!text) return false;
      Output out{text, Format::kText};
      if (!FormatOf(out.pattern, &out.format)) {
        *why = "cannot tell the format of '" + out.pattern + "': use .vsym, .svg, .txt, .bmp or -";
        return false;
      }
      options->outputs.push_back(out);
    } else {
      *why = "unknown option '" + arg + "'";
      return false;
    }
  }
  if (options->help) return true;
  if (options->inputs.empty()) {
    *why = "no input picture";
    return false;
  }
  if (options->inputs.size() > 1) {
    for (const Output& out : options->outputs) {
      if (out.pattern != "-" && out.pattern.find("{}") == std::string::npos) {
        *why =
            "with several inputs, -o " + out.pattern + " would be overwritten: put {} in its name";
        return false;
      }
    }
  }
  return true;
}

// The input's file name without its folder and last extension.
std::string StemOf(const std::string& input) {
  const size_t slash = input.find_last_of('/');
  std::string name = slash == std::string::npos ? input : input.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

std::string OutputName(const std::string& pattern, const std::string& stem) {
  std::string name = pattern;
  for (size_t at = name.find("{}"); at != std::string::npos; at = name.find("{}", at + stem.size()))
    name.replace(at, 2, stem);
  return name;
}

// Writes one result; false with a reason. Every symbol data form is written from the one
// outgoing record.
bool WriteOutput(const Output& out, const std::string& name, const CVorlaScanDoc& doc,
                 const SymbolRecord& outgoing, std::string* why) {
  switch (out.format) {
    case Format::kSymbol:
      return WriteOutgoingSymbolFile(name, outgoing, why) == 1;
    case Format::kSvg:
      return WriteOutgoingSvgFile(name, outgoing, why) == 1;
    case Format::kBitmap:
      return IKBmpFileSave(name, doc.GetBinaryImage(), IKProgress{}, why) != 0;
    case Format::kText: {
      if (name != "-") return WriteOutgoingPointList(name, outgoing, why) == 1;
      const std::string text = PointListText(outgoing);
      if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
          std::fflush(stdout) != 0) {
        *why = "standard output could not be written";
        return false;
      }
      return true;
    }
  }
  return false;
}

// A file name as a JSON string: quotes, backslashes and control characters escaped.
std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char code[8];
      std::snprintf(code, sizeof code, "\\u%04x", unsigned(static_cast<unsigned char>(c)));
      out += code;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// The fidelity report of one picture as one line.
std::string ReportLine(const std::string& input, TraceMode mode, const FidelityReport& r,
                       Report form) {
  char line[512];
  if (form == Report::kJson) {
    std::snprintf(line, sizeof line,
                  "\"trace\":\"%s\",\"ink_pixels\":%" PRId64 ",\"differing_pixels\":%" PRId64
                  ",\"differing_share\":%.6f,\"largest_deviation_px\":%.3f,"
                  "\"largest_deviation_mm\":%.4f,\"specks\":%" PRId64 ",\"specks_lost\":%" PRId64
                  ",\"holes\":%" PRId64 ",\"holes_filled\":%" PRId64 "}",
                  TraceModeName(mode), r.inkPixels, r.differingPixels, r.differingShare,
                  r.largestDeviation, r.largestDeviationMm, r.specks, r.specksLost, r.holes,
                  r.holesFilled);
    return "{\"input\":" + JsonString(input) + "," + line + "\n";
  }
  std::snprintf(line, sizeof line,
                ": %s, %" PRId64 " of %" PRId64
                " ink pixels differ (%.3f %%), largest deviation "
                "%.2f px (%.3f mm), %" PRId64 " of %" PRId64 " marks lost, %" PRId64 " of %" PRId64
                " holes filled\n",
                TraceModeName(mode), r.differingPixels, r.inkPixels, 100.0 * r.differingShare,
                r.largestDeviation, r.largestDeviationMm, r.specksLost, r.specks, r.holesFilled,
                r.holes);
  return input + line;
}

// One picture from file to outputs; false with a reason.
bool TraceOne(const std::string& input, const Options& options, std::string* why) {
  const auto start = std::chrono::steady_clock::now();
  std::string loadWhy;
  const IKImage picture = IKFileLoad(input, IKProgress{}, &loadWhy);
  if (!picture) {
    *why = loadWhy.empty() ? "the picture could not be read" : loadWhy;
    return false;
  }
  HeadlessView view;
  CVorlaScanDoc doc;
  doc.SetView(&view);
  // Threshold and angle are known before the canvas is built, so it is built and binarized
  // once.
  CVorlaScanDoc::PictureSetup setup;
  setup.threshold = static_cast<uint8_t>(options.threshold);
  setup.angle = options.rotate;
  CVorlaScanDoc::OpenStep failedAt = CVorlaScanDoc::OpenStep::kDone;
  if (doc.OpenPicture(picture, StemOf(input), setup, &failedAt) != 1) {
    const char* step = failedAt == CVorlaScanDoc::OpenStep::kRotation
                           ? "the picture could not be rotated"
                           : "the picture could not be placed on a working canvas";
    *why = doc.GetRefusal().empty() ? step : doc.GetRefusal();
    return false;
  }
  doc.SetTraceMode(options.trace);
  doc.SetDespeckle(options.despeckle);
  if (doc.ExtractOutlines() != 1) {
    *why = "the outlines could not be extracted";
    return false;
  }
  // As the save command does: the path into the record, then the outgoing record.
  const SymbolRecord outgoing = doc.BuildOutgoingRecord();
  const std::string stem = StemOf(input);
  for (const Output& out : options.outputs) {
    const std::string name = OutputName(out.pattern, stem);
    std::string writeWhy;
    if (!WriteOutput(out, name, doc, outgoing, &writeWhy)) {
      *why = "cannot write " + name + (writeWhy.empty() ? "" : ": " + writeWhy);
      return false;
    }
  }
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (options.report != Report::kNone) {
    FidelityReport report;
    if (doc.MeasurePathFidelity(report) != 1) {
      *why = "not enough memory to measure the outlines";
      return false;
    }
    const std::string line = ReportLine(input, options.trace, report, options.report);
    const bool textOnStdout = std::any_of(options.outputs.begin(), options.outputs.end(),
                                          [](const Output& o) { return o.pattern == "-"; });
    std::FILE* to = textOnStdout ? stderr : stdout;
    if (std::fwrite(line.data(), 1, line.size(), to) != line.size() || std::fflush(to) != 0) {
      *why = "the report could not be written";
      return false;
    }
  }
  IKImageInfo info;
  IKGetImageType(picture, &info);
  std::fprintf(stderr, "%s: %dx%d pixels, %u dpi, %zu loops, %zu points, %.1f ms\n", input.c_str(),
               info.width, info.height, unsigned(doc.GetResolution()), CountLoops(doc.GetPath()),
               doc.GetPath().size(), ms);
  return true;
}

int Run(int argc, char** argv) {
  Options options;
  std::string why;
  if (!ParseArguments(argc, argv, &options, &why)) {
    std::fprintf(stderr, "vorlatrace: %s\nTry 'vorlatrace --help'.\n", why.c_str());
    return kExitUsage;
  }
  if (options.help) {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }
  int status = kExitOk;
  for (const std::string& input : options.inputs) {
    std::string failure;
    if (!TraceOne(input, options, &failure)) {
      std::fprintf(stderr, "vorlatrace: %s: %s\n", input.c_str(), failure.c_str());
      status = kExitFailed;
    }
  }
  return status;
}

}  // namespace
}  // namespace vorla

int main(int argc, char** argv) { return vorla::Run(argc, argv); }
