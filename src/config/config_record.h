// The settings block and its three stored records: the cfg file (ConfigRecord), the
// protocol file (16 ProtocolDef slots) and the IEMSI file (16 IemsiRecord slots). Each
// file is the raw byte image of its part of the block. Defdump reads ProtocolDef too, so
// this header depends on nothing but the byte image types and the standard library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>

#include "base/byte_image.h"

namespace quillon {

struct ConfigRecord {
  Bool8 Changed;
  LE16 ComPort;  // 0-based FOSSIL port
  LE32 Speed;    // signed
  Bool8 Is8N1;
  std::uint8_t Terminal = 0;  // TerminalType 1..8
  PString<79> EditorPath;
  PString<79> DownloadDir;
  PString<79> UploadDir;
  PString<79> CaptureFileName;
  Bool8 CleanCapture;
  std::uint8_t Reserved330[88] = {};
  PString<20> Predial[3];
  PString<20> Postdial;
  PString<80> InitString;
  PString<20> HangupString;
  PString<20> ResetString;
  LE16 RedialTime;  // seconds
  Bool8 AdjustSpeed;
  Bool8 CtsRts;
  Bool8 XonXoffSend;
  Bool8 XonXoffRecv;
  PString<20> ResultConnect;
  PString<20> ResultNoDial;
  PString<20> ResultNoCarrier;
  PString<20> ResultNoAnswer;
  PString<20> ResultRinging;
  PString<20> ResultBusy;
  PString<20> ResultVoice;
  PString<20> ResultError;
  PString<20> ResultOk;
  Bool8 Lines50;
  Bool8 DirectVideo;
  Bool8 CheckSnow;
  Bool8 AlarmNoise;
  Bool8 RemoteNoise;
  Bool8 Logging;
  Bool8 NoConnectEcho;
  PString<40> ErrorFreeString;
  PString<80> ExtTermProgram;
  PString<80> ExtTermParams;
  std::uint8_t Reserved1030[256] = {};
};

// One transfer protocol; an empty MenuName marks a free slot.
struct ProtocolDef {
  PString<20> MenuName;
  std::uint8_t HotKey = 0;  // the character after the first "~" of MenuName, or 0
  PString<80> DriverProgram;
  PString<80> DownloadCmd;
  PString<80> UploadCmd;
  PString<40> AutoDetect;
  std::uint8_t Reserved306 = 0;
  Bool8 CloseFossil;
  Bool8 Batch;
  Bool8 Bidirectional;
  Bool8 ErrorFreeOnly;
  std::uint8_t Reserved311[40] = {};
};

// One IEMSI login record; an empty MenuName marks an unused slot.
struct IemsiRecord {
  PString<20> MenuName;
  std::uint8_t HotKey = 0;
  PString<36> UserName;
  PString<36> Alias;
  PString<20> Location;
  PString<20> DataPhone;
  PString<20> VoicePhone;
  PString<10> BirthDate;  // "DD-MM-YYYY" or empty
  std::uint8_t Reserved170 = 0;
  Bool8 ReadNews;
  Bool8 NewMailScan;
  Bool8 NewFilesScan;
  Bool8 HotKeys;
  Bool8 ScreenClearing;
  Bool8 QuietMode;
  Bool8 MorePrompt;
  Bool8 FullScreenEditor;
};

inline constexpr int kProtocolSlots = 16;
inline constexpr int kIemsiSlots = 16;

// Slots are numbered 1..16 wherever a number is stored or passed around.
struct ConfigBlock {
  ConfigRecord record;
  ProtocolDef protocols[kProtocolSlots];
  IemsiRecord iemsi[kIemsiSlots];
};

static_assert(sizeof(ConfigRecord) == 1286);
static_assert(sizeof(ProtocolDef) == 351);
static_assert(sizeof(IemsiRecord) == 179);
static_assert(sizeof(ConfigBlock) == 9766);
static_assert(std::is_trivially_copyable_v<ConfigBlock> && std::is_standard_layout_v<ConfigBlock>);

static_assert(offsetof(ConfigRecord, ComPort) == 1);
static_assert(offsetof(ConfigRecord, Speed) == 3);
static_assert(offsetof(ConfigRecord, Is8N1) == 7);
static_assert(offsetof(ConfigRecord, Terminal) == 8);
static_assert(offsetof(ConfigRecord, EditorPath) == 9);
static_assert(offsetof(ConfigRecord, DownloadDir) == 89);
static_assert(offsetof(ConfigRecord, UploadDir) == 169);
static_assert(offsetof(ConfigRecord, CaptureFileName) == 249);
static_assert(offsetof(ConfigRecord, CleanCapture) == 329);
static_assert(offsetof(ConfigRecord, Reserved330) == 330);
static_assert(offsetof(ConfigRecord, Predial) == 418);
static_assert(offsetof(ConfigRecord, Postdial) == 481);
static_assert(offsetof(ConfigRecord, InitString) == 502);
static_assert(offsetof(ConfigRecord, HangupString) == 583);
static_assert(offsetof(ConfigRecord, ResetString) == 604);
static_assert(offsetof(ConfigRecord, RedialTime) == 625);
static_assert(offsetof(ConfigRecord, AdjustSpeed) == 627);
static_assert(offsetof(ConfigRecord, XonXoffRecv) == 630);
static_assert(offsetof(ConfigRecord, ResultConnect) == 631);
static_assert(offsetof(ConfigRecord, ResultOk) == 799);
static_assert(offsetof(ConfigRecord, Lines50) == 820);
static_assert(offsetof(ConfigRecord, NoConnectEcho) == 826);
static_assert(offsetof(ConfigRecord, ErrorFreeString) == 827);
static_assert(offsetof(ConfigRecord, ExtTermProgram) == 868);
static_assert(offsetof(ConfigRecord, ExtTermParams) == 949);
static_assert(offsetof(ConfigRecord, Reserved1030) == 1030);

static_assert(offsetof(ProtocolDef, HotKey) == 21);
static_assert(offsetof(ProtocolDef, DriverProgram) == 22);
static_assert(offsetof(ProtocolDef, DownloadCmd) == 103);
static_assert(offsetof(ProtocolDef, UploadCmd) == 184);
static_assert(offsetof(ProtocolDef, AutoDetect) == 265);
static_assert(offsetof(ProtocolDef, Reserved306) == 306);
static_assert(offsetof(ProtocolDef, CloseFossil) == 307);
static_assert(offsetof(ProtocolDef, ErrorFreeOnly) == 310);
static_assert(offsetof(ProtocolDef, Reserved311) == 311);

static_assert(offsetof(IemsiRecord, HotKey) == 21);
static_assert(offsetof(IemsiRecord, UserName) == 22);
static_assert(offsetof(IemsiRecord, Alias) == 59);
static_assert(offsetof(IemsiRecord, Location) == 96);
static_assert(offsetof(IemsiRecord, DataPhone) == 117);
static_assert(offsetof(IemsiRecord, VoicePhone) == 138);
static_assert(offsetof(IemsiRecord, BirthDate) == 159);
static_assert(offsetof(IemsiRecord, Reserved170) == 170);
static_assert(offsetof(IemsiRecord, ReadNews) == 171);
static_assert(offsetof(IemsiRecord, FullScreenEditor) == 178);

static_assert(offsetof(ConfigBlock, protocols) == 1286);
static_assert(offsetof(ConfigBlock, iemsi) == 6902);

// The download and upload folders of a new configuration, in the program directory.
inline constexpr char kDownloadFolder[] = "download/";
inline constexpr char kUploadFolder[] = "upload/";

// Fills the block with the factory settings. termDefaultsDialog (when set) runs on the
// block after port, speed, line settings, terminal and redial time are in place and
// before everything else, so a first start asks for those first. dir is the program
// directory, ending in "/"; the download and upload directories are its kDownloadFolder
// and kUploadFolder (LoadConfig makes them).
void SetConfigDefaults(ConfigBlock& block, const std::string& dir,
                       const std::function<void(ConfigBlock&)>& termDefaultsDialog);

}  // namespace quillon
