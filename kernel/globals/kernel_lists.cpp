#include "kernel/globals/kernel_lists.h"

#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/plain_text.h"

namespace qardoa::krn {

void TSoundsRARM::Add(std::int32_t typeSnd, std::int32_t tecCode, std::int32_t sndCode,
                      std::int32_t defSndCode, std::string_view wavFile,
                      std::string_view defWavFile, bool checked, std::int32_t loop) {
  items.push_back({typeSnd, tecCode, std::string(wavFile), sndCode, std::string(defWavFile),
                   defSndCode, checked, loop});
}

std::int32_t TSoundsRARM::Search(std::int32_t typeSnd, std::int32_t tecCode,
                                 std::int32_t& sndCode, std::int32_t& defSndCode,
                                 std::string& wavFile, std::string& defWavFile, bool& checked,
                                 std::int32_t& loop) const {
  sndCode = 0;
  defSndCode = 0;
  checked = false;
  loop = -1;
  try {
    for (std::size_t i = 0; i < items.size(); ++i) {
      const TRecSoundsRARM& item = items[i];
      if (item.tecCode != tecCode || item.typeSnd != typeSnd) continue;
      sndCode = item.sndCode;
      defSndCode = item.defSndCode;
      wavFile = item.wavFile;
      defWavFile = item.defWavFile;
      checked = item.checked;
      loop = item.loop;
      return static_cast<std::int32_t>(i);
    }
  } catch (const std::exception& E) {
    KrnLogError("TSoundsRARM.Search", E.what());
  }
  return -1;
}

std::int32_t TSoundsRARM::Search(std::int32_t typeSnd, std::int32_t tecCode,
                                 std::int32_t& sndCode, std::int32_t& defSndCode) const {
  std::string wavFile, defWavFile;
  bool checked = false;
  std::int32_t loop = 0;
  return Search(typeSnd, tecCode, sndCode, defSndCode, wavFile, defWavFile, checked, loop);
}

std::int32_t TVolVideoCam::Search(std::int32_t id, bool& mute) const {
  for (std::size_t i = items.size(); i-- > 0;) {
    if (items[i].id != id) continue;
    mute = items[i].Mute;
    return static_cast<std::int32_t>(i);
  }
  return -1;
}

void TVolVideoCam::Add(std::int32_t id, bool mute) {
  bool listed = false;
  if (Search(id, listed) < 0) items.push_back({id, mute});
}

bool TVolVideoCam::SetMute(std::int32_t id, bool mute) {
  bool was = false;
  const std::int32_t index = Search(id, was);
  if (index < 0) {
    items.push_back({id, mute});
    return false;
  }
  items[static_cast<std::size_t>(index)].Mute = mute;
  return true;
}

std::string TVolVideoCam::Save() const {
  std::string text;
  for (const TRecVolVideoCam& item : items)
    text += std::to_string(item.id) + (item.Mute ? "*1;" : "*0;");
  return text;
}

void TVolVideoCam::Add2(std::string_view Text) {
  items.clear();
  try {
    std::size_t from = 0;
    for (std::size_t end = Text.find(';'); end != std::string_view::npos;
         from = end + 1, end = Text.find(';', from)) {
      const std::string_view segment = Text.substr(from, end - from);
      const std::size_t star = segment.find('*');
      std::int32_t id = 0;
      if (!TryStrToInt32(segment.substr(0, star), id) || id < 0) continue;
      const bool mute = star != std::string_view::npos && segment.substr(star + 1) == "1";
      items.push_back({id, mute});
    }
  } catch (const std::exception& E) {
    KrnLogError("TVolVideoCam.Add2", E.what());
  }
}

}  // namespace qardoa::krn
