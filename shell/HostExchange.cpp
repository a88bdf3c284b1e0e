#include "shell/HostExchange.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <string>
#include <vector>

#include "core/FileIo.h"
#include "core/Path.h"
#include "core/SymbolFile.h"

namespace vorla {
namespace {

constexpr int kEnvelopeFieldSize = 16;
constexpr int kCountOffset = 292;
// A text file of points may not ask for more than a symbol file could hold.
constexpr qint64 kMaxPointsTextSize = qint64{64} * 1024 * 1024;

int Refuse(QString* why, const QString& reason) {
  if (why) *why = reason;
  return 0;
}

// The text of a 16-byte envelope field up to its NUL (all 16 bytes when it has none).
QByteArray EnvelopeText(const QByteArray& block, int offset) {
  const QByteArray field = block.mid(offset, kEnvelopeFieldSize);
  const qsizetype end = field.indexOf('\0');
  return end < 0 ? field : field.left(end);
}

int32_t CountOf(const QByteArray& block) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i)
    v |= static_cast<uint32_t>(static_cast<uint8_t>(block[kCountOffset + i])) << (8 * i);
  return static_cast<int32_t>(v);
}

int ReadPointsText(const QString& path, BezierPath* points, QString* why) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
    return Refuse(why, QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
  if (file.size() > kMaxPointsTextSize)
    return Refuse(why, QStringLiteral("%1 is too large for a list of points").arg(path));
  BezierPath read;
  int lineNo = 0;
  while (!file.atEnd()) {
    const QString line = QString::fromUtf8(file.readLine()).trimmed();
    ++lineNo;
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    bool okX = false, okY = false, okKind = false;
    const int x = words.size() == 3 ? words[0].toInt(&okX) : 0;
    const int y = words.size() == 3 ? words[1].toInt(&okY) : 0;
    const int kind = words.size() == 3 ? words[2].toInt(&okKind) : 0;
    if (!okX || !okY || !okKind || kind < 0 || kind > 255)
      return Refuse(why, QStringLiteral("%1:%2: expected three integers x y kind, kind from 0 "
                                        "to 255")
                             .arg(path)
                             .arg(lineNo));
    if (read.size() >= kMaxSymbolFilePoints)
      return Refuse(why, QStringLiteral("%1: too many points").arg(path));
    read.push_back({x, y, kind});
  }
  std::string grammar;
  if (!IsWellFormedPath(read, 0, &grammar))
    return Refuse(why, QStringLiteral("%1: %2").arg(path, QString::fromStdString(grammar)));
  *points = std::move(read);
  return 1;
}

}  // namespace

int CheckReceivedBlock(const QByteArray& block, SymbolRecord* received, QString* why) {
  if (block.isNull() || block.isEmpty()) return Refuse(why, QStringLiteral("no data"));
  if (block.size() != static_cast<qsizetype>(kExchangeBlockSize))
    return Refuse(why, QStringLiteral("size %1, not %2").arg(block.size()).arg(kExchangeBlockSize));
  if (EnvelopeText(block, 0).toLower() != QByteArray(kCreatorName).toLower())
    return Refuse(
        why, QStringLiteral("creator name \"%1\" is not \"%2\"")
                 .arg(QString::fromLatin1(EnvelopeText(block, 0)), QLatin1String(kCreatorName)));
  if (EnvelopeText(block, 16).toLower() != QByteArray(kCreatorVersion).toLower())
    return Refuse(why, QStringLiteral("version \"%1\" is not \"%2\"")
                           .arg(QString::fromLatin1(EnvelopeText(block, 16)),
                                QLatin1String(kCreatorVersion)));
  const int32_t count = CountOf(block);
  if (count < 0 || static_cast<size_t>(count) > kExchangeBlockMaxPoints)
    return Refuse(why, QStringLiteral("point count %1 does not fit the block (at most %2)")
                           .arg(count)
                           .arg(kExchangeBlockMaxPoints));
  SymbolRecord decoded;
  if (!AcceptExchangeBlock(reinterpret_cast<const uint8_t*>(block.constData()),
                           static_cast<size_t>(block.size()), &decoded))
    return Refuse(why, QStringLiteral("not a symbol exchange block"));
  // The points go on to whoever takes the symbol, so they are held to what a symbol file
  // may contain.
  std::string reason;
  if (!CheckSymbolFileRecord(decoded, &reason)) return Refuse(why, QString::fromStdString(reason));
  if (received) *received = std::move(decoded);
  return 1;
}

int ReadSymbolForSending(const QString& path, SymbolRecord* outgoing, QString* why) {
  if (QFileInfo(path).suffix().compare(QLatin1String("txt"), Qt::CaseInsensitive) == 0) {
    BezierPath points;
    if (!ReadPointsText(path, &points, why)) return 0;
    SymbolRecord record;
    BuildRecordFromPath(points, record);
    *outgoing = MakeOutgoingRecord(record);
    return 1;
  }
  std::vector<uint8_t> bytes;
  std::string reason;
  SymbolRecord record;
  if (!ReadWholeFile(QFile::encodeName(path).toStdString(), &bytes, kMaxSymbolFileSize, &reason) ||
      !DecodeSymbolFile(bytes, &record, &reason))
    return Refuse(why, QStringLiteral("%1: %2").arg(path, QString::fromStdString(reason)));
  *outgoing = MakeOutgoingRecord(record);
  return 1;
}

}  // namespace vorla
