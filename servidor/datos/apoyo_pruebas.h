// Support of the data folder's tests only.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace servidor::datos::apoyo {

// The names of what is in `carpeta`, in byte order.
inline std::vector<std::string> entradas(const std::filesystem::path& carpeta) {
  std::vector<std::string> l;
  for (const auto& e : std::filesystem::directory_iterator(carpeta)) l.push_back(e.path().filename().string());
  std::sort(l.begin(), l.end());
  return l;
}

}  // namespace servidor::datos::apoyo
