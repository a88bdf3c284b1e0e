#pragma once
// The kit's scanner operations over SANE. A scanner handle is one SANE session: it is opened
// once at start (IKScanInitialize) and closed at exit (IKScanTerminate or its destructor).
// Devices are opened only for the length of one scan. Every frame format SANE delivers
// (grey, colour, one pass per colour, 1, 8 or 16 bits a sample, unknown length) reaches the
// caller as a 24-bit picture with the resolution the device scanned at.
//
// IKScanExec is meant to run on a worker thread while the window shows its progress; only
// IKScanCancel may be called from another thread while it runs. Results follow the kit's
// convention (1 done, 0 failed); nothing here shows a message.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imaging/ImagingKit.h"

namespace vorla {

// Who opens the session; kept for the device dialogs of backends that ask.
struct IKScanIdentity {
  std::string product;
  std::string maker;
  std::string family;
  std::string productName;
};

// One device as SANE lists it; name is what IKScanSelect and IKScanExec take.
struct IKScanDevice {
  std::string name;
  std::string vendor;
  std::string model;
  std::string type;
};

// The scan settings record: 128 bytes, little-endian. The kit reads its size (16-bit at 0,
// must be 128), the resolution (32-bit at 20 and 24, dots per inch) and the bits per pixel
// (16-bit at 36: 24 colour, 8 grey, 1 line art); the other fields are the caller's.
constexpr size_t kScanSettingsSize = 128;
using IKScanSettings = std::array<uint8_t, kScanSettingsSize>;

// The record the program scans with: 400 dpi each way, 24 bits per pixel.
IKScanSettings FillScanSettingsRecord();

// Called by IKScanExec, on its thread, once the scan has ended: the picture (null when
// none), and non-zero is32Bit when the device delivered samples the kit cannot take
// (deeper than 16 bits). The return value is not used.
using IKScanCallback = std::function<int(const IKImage& image, int is32Bit)>;

class IKScanner;
struct IKScannerDeleter {
  void operator()(IKScanner* scanner) const;
};
using IKScannerHandle = std::unique_ptr<IKScanner, IKScannerDeleter>;

// Opens the SANE session, loading libsane on the first one. SANE keeps its state per process,
// so there is at most one session at a time: a second call while one is open returns null,
// as does a failing sane_init or a missing libsane (why says which).
IKScannerHandle IKScanInitialize(const IKScanIdentity& identity, std::string* why = nullptr);
// Closes the session (the handle becomes null). Accepts null.
void IKScanTerminate(IKScannerHandle& scanner);

// The devices SANE finds now (local and network). 1 when the list was read, empty or not.
int IKScanDevices(IKScanner& scanner, std::vector<IKScanDevice>* devices);
// The device later scans use. 1 when SANE lists it now; 0 leaves the choice as it was.
int IKScanSelect(IKScanner& scanner, const std::string& deviceName);
// The device the next scan would use: the chosen one while it is listed, else the first
// listed. Non-zero with the name set when there is one; 0 with an empty name when none.
int IKScanList(IKScanner& scanner, std::string* sourceName);

// Scans one picture from source (the device IKScanList named; empty: as IKScanList would
// choose) with the record's settings, mapped to the device's options where it has them.
// Calls back once with the picture, or with null when the device could not be opened or
// read, and returns 1 when a picture was delivered. A cancelled scan (IKScanCancel, or the
// progress callback returning false) returns 0 without calling back. progress.report gets
// the percentage read, -1 while the length is unknown.
int IKScanExec(IKScanner& scanner, const IKScanSettings& settings, const std::string& source,
               const IKScanCallback& callback, const IKProgress& progress,
               std::string* why = nullptr);
// From any thread: ends the running scan at the next block of data (or at once while it
// waits for data on a device that lets us wait with a timeout). No effect when none runs.
void IKScanCancel(IKScanner& scanner);

}  // namespace vorla
