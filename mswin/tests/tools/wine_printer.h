// A PostScript printer in the Wine prefix for the printing tests: Wine's
// PostScript driver with the spooler's generic printer description, the
// printer on a given port (FILE:, or a file path the spooler copies each
// job to), listed in the profile's "devices" section and made the default
// printer. Used by the Windows tests and by the addprinter tool.
#pragma once

#include <windows.h>

#include <winspool.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace fw::wine_printer {

inline BOOL CALLBACK first_name(HMODULE, LPCSTR, LPSTR name, LONG_PTR found) {
  auto *r = reinterpret_cast<std::string *>(found);
  *r = IS_INTRESOURCE(name) ? "#" + std::to_string(reinterpret_cast<uintptr_t>(name)) : std::string(name);
  return FALSE;
}

// The printer description Wine's spooler carries for printers without one
// (its PPDFILE resource), written where the driver looks for "generic.ppd".
inline bool write_generic_ppd() {
  HMODULE spooler = LoadLibraryA("winspool.drv");
  std::string name;
  if (!spooler) return false;
  EnumResourceNamesA(spooler, "PPDFILE", first_name, reinterpret_cast<LONG_PTR>(&name));
  HRSRC r = name.empty() ? nullptr : FindResourceA(spooler, name.c_str(), "PPDFILE");
  HGLOBAL loaded = r ? LoadResource(spooler, r) : nullptr;
  const void *bytes = loaded ? LockResource(loaded) : nullptr;
  const DWORD size = r ? SizeofResource(spooler, r) : 0;
  char dir[MAX_PATH] = {};
  DWORD needed = 0;
  bool ok = bytes && size && GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<BYTE *>(dir), sizeof dir, &needed);
  for (const std::string &at : {std::string(dir) + "\\generic.ppd", std::string(dir) + "\\3\\generic.ppd"}) {
    if (!ok) break;
    CreateDirectoryA((std::string(dir) + "\\3").c_str(), nullptr);
    FILE *out = std::fopen(at.c_str(), "wb");
    ok = out && std::fwrite(bytes, 1, size, out) == size;
    if (out) std::fclose(out);
  }
  return ok;
}

// A printer that exists already gets the port asked for.
inline bool set_port(const char *name, const char *port, std::string *step) {
  HANDLE h = nullptr;
  PRINTER_DEFAULTSA access{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterA(const_cast<char *>(name), &h, &access)) {
    *step = "OpenPrinter " + std::to_string(GetLastError());
    return false;
  }
  DWORD needed = 0;
  GetPrinterA(h, 2, nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed ? needed : 1);
  bool ok = needed && GetPrinterA(h, 2, buffer.data(), needed, &needed);
  if (ok) {
    auto *info = reinterpret_cast<PRINTER_INFO_2A *>(buffer.data());
    if (!info->pPortName || std::strcmp(info->pPortName, port) != 0) {
      std::string wanted = port;
      info->pPortName = wanted.data();
      info->pSecurityDescriptor = nullptr;
      ok = SetPrinterA(h, 2, buffer.data(), 0);
    }
  }
  if (!ok) *step = "SetPrinter " + std::to_string(GetLastError());
  ClosePrinter(h);
  return ok;
}

// Adds the printer NAME on PORT (or gives the one there that port), lists
// it under "devices" and makes it the default; false with the failed step.
inline bool add(const char *name, const char *port, std::string *step) {
  char driver[] = "Wine PostScript Driver", processor[] = "WinPrint", type[] = "RAW";
  std::string printer = name, port_name = port;
  PRINTER_INFO_2A info{};
  info.pPrinterName = printer.data();
  info.pPortName = port_name.data();
  info.pDriverName = driver;
  info.pPrintProcessor = processor;
  info.pDatatype = type;
  // Wine asks a printer that is not there yet for its device mode unless
  // one is given.
  DEVMODEA dm{};
  std::strncpy(reinterpret_cast<char *>(dm.dmDeviceName), name, sizeof dm.dmDeviceName - 1);
  dm.dmSpecVersion = DM_SPECVERSION;
  dm.dmSize = sizeof dm;
  dm.dmFields = DM_ORIENTATION | DM_PAPERSIZE;
  dm.dmOrientation = DMORIENT_PORTRAIT;
  dm.dmPaperSize = DMPAPER_LETTER;
  info.pDevMode = &dm;
  HANDLE h = AddPrinterA(nullptr, 2, reinterpret_cast<BYTE *>(&info));
  if (!h && GetLastError() != ERROR_PRINTER_ALREADY_EXISTS) {
    // A prefix without printers has no driver yet: Wine's PostScript driver
    // with the spooler's generic description.
    if (!write_generic_ppd()) {
      *step = "generic.ppd";
      return false;
    }
    char environment[] = "Windows x64", path[] = "wineps.drv", data[] = "generic.ppd";
    DRIVER_INFO_3A di{};
    di.cVersion = 3;
    di.pName = driver;
    di.pEnvironment = environment;
    di.pDriverPath = path;
    di.pDataFile = data;
    di.pConfigFile = path;
    if (!AddPrinterDriverA(nullptr, 3, reinterpret_cast<BYTE *>(&di))) {
      *step = "AddPrinterDriver " + std::to_string(GetLastError());
      return false;
    }
    h = AddPrinterA(nullptr, 2, reinterpret_cast<BYTE *>(&info));
  }
  if (h) {
    ClosePrinter(h);
  } else if (GetLastError() != ERROR_PRINTER_ALREADY_EXISTS) {
    *step = "AddPrinter " + std::to_string(GetLastError());
    return false;
  } else if (!set_port(name, port, step)) {
    return false;
  }
  // The entry as Wine's spooler writes it: its PostScript driver, the port.
  const std::string entry = std::string("wineps.drv,") + port;
  char value[81] = {};
  GetProfileStringA("devices", name, "", value, sizeof value);
  if (entry != value) WriteProfileStringA("devices", name, entry.c_str());
  if (!SetDefaultPrinterA(name)) {
    *step = "SetDefaultPrinter " + std::to_string(GetLastError());
    return false;
  }
  return true;
}

}  // namespace fw::wine_printer
