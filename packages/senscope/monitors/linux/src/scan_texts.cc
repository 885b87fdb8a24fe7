#include "scan_texts.h"

#include "text_parsing.h"

namespace senscope::linux_monitor {

void ScanTexts::read(const std::vector<std::string>& files) {
  std::vector<std::shared_ptr<FileSlot>> batch;
  batch.reserve(files.size());
  for (const std::string& file : files) {
    std::shared_ptr<FileSlot>& slot = slots_[file];
    if (slot) continue;
    bool fresh = false;
    slot = slowFiles_->slot(file, fresh);
    batch.push_back(slot);
  }
  slowFiles_->probe(batch);
  for (const auto& slot : batch) {
    std::lock_guard<std::mutex> guard(slot->lock);
    if (slot->queued) unanswered_.push_back({slot, slot->latest});
  }
}

std::optional<std::string> ScanTexts::text(const std::string& file) const {
  const auto it = slots_.find(file);
  if (it == slots_.end()) return std::nullopt;
  std::lock_guard<std::mutex> guard(it->second->lock);
  return it->second->latest;
}

std::optional<std::string> ScanTexts::line(const std::string& file) const {
  const std::optional<std::string> content = text(file);
  if (!content) return std::nullopt;
  return std::string(trim(firstLine(*content)));
}

bool ScanTexts::lateAnswer() const {
  for (const auto& [slot, taken] : unanswered_) {
    std::lock_guard<std::mutex> guard(slot->lock);
    if (!slot->queued && slot->latest != taken) return true;
  }
  return false;
}

}  // namespace senscope::linux_monitor
