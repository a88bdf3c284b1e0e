// vorla-host: a stand-in for the host application at the other end of the symbol exchange.
// It listens as the host and reports every block it gets, or sends a block to VorlaScan, so
// that users and tests can try the exchange without the host installed.
//
//   vorla-host listen [--name NAME] [--answer N] [--count K] [--out DIR]
//   vorla-host send [--to NAME] [--raw] [--timeout MS] FILE

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTimer>
#include <climits>
#include <cstdio>
#include <string>

#include "core/SvgExport.h"
#include "core/SymbolRecord.h"
#include "shell/HostExchange.h"
#include "shell/LocalEndpoint.h"

namespace vorla {
namespace {

constexpr int kExitAnswered = 0;
constexpr int kExitNotDelivered = 1;
constexpr int kExitUsage = 2;
// A raw file is read whole; far more than any frame the other side takes.
constexpr qint64 kMaxRawFile = qint64{16} * 1024 * 1024;

void Usage() {
  std::fputs(
      "usage: vorla-host listen [--name NAME] [--answer N] [--count K] [--out DIR]\n"
      "       vorla-host send [--to NAME] [--raw] [--timeout MS] FILE\n"
      "  listen  wait for symbol blocks as NAME (default Vorla), print one line per block,\n"
      "          answer N (default 1) to accepted ones and 0 to refused ones, write\n"
      "          DIR/block-I.txt and DIR/block-I.svg, end after K blocks\n"
      "  send    send the symbol data of FILE (.vsym, or .txt of x y kind lines) to NAME\n"
      "          (default VorlaScan); --raw sends FILE's bytes as they are; exit status 0\n"
      "          when the answer is 1, 1 otherwise, 2 for usage errors\n",
      stderr);
}

void Print(const QString& line) {
  std::fputs(line.toUtf8().constData(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void Complain(const QString& line) {
  std::fprintf(stderr, "vorla-host: %s\n", line.toUtf8().constData());
}

// A header text for the block line; "-" keeps an empty one visible.
QString Word(const std::string& text) {
  return text.empty() ? QStringLiteral("-") : QString::fromStdString(text);
}

bool ParseInt(const QString& text, int* value, int min) {
  bool ok = false;
  const int v = text.toInt(&ok);
  if (!ok || v < min) return false;
  *value = v;
  return true;
}

// Writes the block's points as x y kind lines and as a drawing. False with why.
bool WriteBlockFiles(const QString& dir, int index, const SymbolRecord& record, QString* why) {
  const QString base = QDir(dir).filePath(QStringLiteral("block-%1").arg(index));
  QByteArray text;
  for (int32_t i = 0; i < record.count; ++i) {
    const Point& p = record.points[size_t(i)];
    text += QByteArray::number(p.x) + ' ' + QByteArray::number(p.y) + ' ' +
            QByteArray::number(record.kinds[size_t(i)]) + '\n';
  }
  const std::string svg = SymbolToSvg(record);
  const QByteArray svgBytes(svg.data(), static_cast<qsizetype>(svg.size()));
  for (const auto& [suffix, bytes] :
       {std::pair{QStringLiteral(".txt"), text}, std::pair{QStringLiteral(".svg"), svgBytes}}) {
    QFile file(base + suffix);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size()) {
      *why = QStringLiteral("cannot write %1: %2").arg(file.fileName(), file.errorString());
      return false;
    }
  }
  return true;
}

int Listen(QCoreApplication& app, const QStringList& args) {
  QString name = QStringLiteral("Vorla");
  QString outDir;
  int answer = 1;
  int count = 0;  // 0: until stopped
  for (int i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == QLatin1String("--name") && hasValue) {
      name = args[++i];
    } else if (a == QLatin1String("--answer") && hasValue) {
      if (!ParseInt(args[++i], &answer, INT_MIN)) return Usage(), kExitUsage;
    } else if (a == QLatin1String("--count") && hasValue) {
      if (!ParseInt(args[++i], &count, 1)) return Usage(), kExitUsage;
    } else if (a == QLatin1String("--out") && hasValue) {
      outDir = args[++i];
    } else {
      return Usage(), kExitUsage;
    }
  }
  if (!outDir.isEmpty() && !QDir().mkpath(outDir)) {
    Complain(QStringLiteral("cannot make %1").arg(outDir));
    return kExitUsage;
  }

  int seen = 0;
  int accepted = 0;
  const auto counted = [&] {
    if (count > 0 && ++seen >= count) {
      // After the answer has gone out on this turn of the event loop.
      QTimer::singleShot(0, &app, &QCoreApplication::quit);
    }
  };
  CLocalEndpoint endpoint;
  endpoint.SetRefusalObserver([&](const QString& reason) {
    Print(QStringLiteral("refused: ") + reason);
    counted();
  });
  QString why;
  const bool listening = endpoint.Listen(
      name,
      [&](uint32_t /*dataId*/, const QByteArray& payload) -> int32_t {
        SymbolRecord record;
        QString reason;
        int32_t reply = 0;
        if (CheckReceivedBlock(payload, &record, &reason)) {
          Print(
              QStringLiteral("block %1: %2 %3 %4x%5 %6 points")
                  .arg(payload.size())
                  .arg(Word(FieldText(record.header.name)), Word(FieldText(record.header.version)))
                  .arg(record.header.width)
                  .arg(record.header.height)
                  .arg(record.count));
          ++accepted;
          if (!outDir.isEmpty() && !WriteBlockFiles(outDir, accepted, record, &reason))
            Complain(reason);
          reply = answer;
        } else {
          Print(QStringLiteral("refused: ") + reason);
        }
        counted();
        return reply;
      },
      &why);
  if (!listening) {
    Complain(QStringLiteral("cannot listen as %1: %2").arg(name, why));
    return kExitNotDelivered;
  }
  Complain(QStringLiteral("listening as %1 (%2)").arg(name, CLocalEndpoint::SocketPath(name)));
  return app.exec() == 0 ? 0 : kExitNotDelivered;
}

int Send(const QStringList& args) {
  QString to = QStringLiteral("VorlaScan");
  QString file;
  bool raw = false;
  int timeoutMs = kHostAnswerTimeoutMs;
  for (int i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == QLatin1String("--to") && hasValue) {
      to = args[++i];
    } else if (a == QLatin1String("--raw")) {
      raw = true;
    } else if (a == QLatin1String("--timeout") && hasValue) {
      if (!ParseInt(args[++i], &timeoutMs, 1)) return Usage(), kExitUsage;
    } else if (!a.startsWith(QLatin1String("--")) && file.isEmpty()) {
      file = a;
    } else {
      return Usage(), kExitUsage;
    }
  }
  if (file.isEmpty()) return Usage(), kExitUsage;

  QByteArray payload;
  if (raw) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly) || in.size() > kMaxRawFile) {
      Complain(QStringLiteral("cannot read %1").arg(file));
      return kExitUsage;
    }
    payload = in.readAll();
  } else {
    SymbolRecord outgoing;
    QString why;
    if (!ReadSymbolForSending(file, &outgoing, &why)) {
      Complain(why);
      return kExitUsage;
    }
    const std::vector<uint8_t> block = BuildExchangeBlock(outgoing);
    if (block.empty()) {
      Complain(QStringLiteral("cannot build the block"));
      return kExitNotDelivered;
    }
    payload = QByteArray(reinterpret_cast<const char*>(block.data()),
                         static_cast<qsizetype>(block.size()));
  }

  const auto sent = CLocalEndpoint::Send(to, kDataSymbolBlock, payload, timeoutMs);
  switch (sent.status) {
    case CLocalEndpoint::SendStatus::kAnswered:
      Print(QStringLiteral("answer %1").arg(sent.answer));
      return sent.answer == 1 ? kExitAnswered : kExitNotDelivered;
    case CLocalEndpoint::SendStatus::kNoListener:
      Print(QStringLiteral("nothing listens as %1").arg(to));
      return kExitNotDelivered;
    case CLocalEndpoint::SendStatus::kTimedOut:
      Print(QStringLiteral("no answer within %1 ms").arg(timeoutMs));
      return kExitNotDelivered;
    case CLocalEndpoint::SendStatus::kFailed: break;
  }
  Print(QStringLiteral("not delivered"));
  return kExitNotDelivered;
}

}  // namespace
}  // namespace vorla

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList args = QCoreApplication::arguments();
  args.removeFirst();
  if (args.isEmpty()) {
    vorla::Usage();
    return vorla::kExitUsage;
  }
  const QString command = args.takeFirst();
  if (command == QLatin1String("listen")) return vorla::Listen(app, args);
  if (command == QLatin1String("send")) return vorla::Send(args);
  vorla::Usage();
  return vorla::kExitUsage;
}
