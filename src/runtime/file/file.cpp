// Files of the run time. Paths are GBK texts; they are converted with code page 936 and
// handed to the wide functions, so a Chinese path works whatever the system's code page.
#include "runtime/file/file.h"

#include <windows.h>

#include <algorithm>
#include <new>
#include <string>

namespace {

// Measures with one call and fills with a second. The explicit length leaves the terminator out of
// the count, and empty text returns early because the conversion call rejects a zero length.
std::wstring Wide(const Text& text) {
  if (text.empty()) return std::wstring();
  int n = MultiByteToWideChar(936, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) return std::wstring();
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(936, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

Text Gbk(const std::wstring& wide) {
  if (wide.empty()) return Text();
  int n = WideCharToMultiByte(936, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return Text();
  Text out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(936, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// A path with an embedded zero byte would name a different file than the caller meant.
bool UsablePath(const Text& path) { return !path.empty() && path.find('\0') == Text::npos; }

// Holds one open file and closes it on scope exit. CreateFileW reports failure as
// INVALID_HANDLE_VALUE, not null, so both tests compare with that. Copying is deleted so no handle
// is closed twice.
struct FileHandle {
  HANDLE h = INVALID_HANDLE_VALUE;
  explicit FileHandle(HANDLE handle) : h(handle) {}
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
  bool ok() const { return h != INVALID_HANDLE_VALUE; }
};

}  // namespace

Text RunDirectory() {
  std::wstring buffer(MAX_PATH, L'\0');
  while (true) {
    DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return Text();
    // A path that fits returns its length without the terminator; a truncated one returns the full
    // buffer size, so only a smaller count is a complete path.
    if (n < buffer.size()) {
      buffer.resize(n);
      break;
    }
    buffer.resize(buffer.size() * 2);  // truncated: try a larger buffer
    // Sizes run 260, 520 and so on to 16640; the next doubling, 33280, passes the limit and gives
    // up.
    if (buffer.size() > 32768) return Text();
  }
  size_t cut = buffer.find_last_of(L"\\/");
  if (cut == std::wstring::npos) return Text();
  // "C:\app\run.exe" leaves "C:\app".
  buffer.resize(cut);
  return Gbk(buffer);
}

Bytes ReadFileBytes(const Text& path) {
  if (!UsablePath(path)) return Bytes();
  FileHandle file(CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.ok()) return Bytes();
  LARGE_INTEGER size;
  // Files over 2 GiB less one byte are refused before any memory is taken.
  if (!GetFileSizeEx(file.h, &size) || size.QuadPart < 0 || size.QuadPart > 0x7FFFFFFF) return Bytes();
  Bytes bytes;
  try {
    bytes.resize(static_cast<size_t>(size.QuadPart));
  } catch (const std::bad_alloc&) {
    return Bytes();
  }
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD got = 0;
    // Reads at most 16 MiB at a time, so a 40 MiB file takes steps of 16, 16 and 8 when each read
    // is filled.
    DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 24));
    if (!ReadFile(file.h, bytes.data() + done, want, &got, nullptr)) return Bytes();
    if (got == 0) break;  // the file shrank meanwhile
    done += got;
  }
  // Drops the zero-filled tail if fewer bytes came than the size promised.
  bytes.resize(done);
  return bytes;
}

// CREATE_ALWAYS empties an existing file before the first write, so after a false return the old
// content may already be gone.
bool WriteFileBytes(const Text& path, const Bytes& bytes) {
  if (!UsablePath(path)) return false;
  FileHandle file(CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.ok()) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD put = 0;
    DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 24));
    // A write that succeeds with no progress counts as failure; otherwise the loop would never
    // end.
    if (!WriteFile(file.h, bytes.data() + done, want, &put, nullptr) || put == 0) return false;
    done += put;
  }
  return true;
}

// A directory of that name gives false.
bool FileExists(const Text& path) {
  if (!UsablePath(path)) return false;
  DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool DeleteFileAt(const Text& path) {
  if (!UsablePath(path)) return false;
  return DeleteFileW(Wide(path).c_str()) != 0;
}
