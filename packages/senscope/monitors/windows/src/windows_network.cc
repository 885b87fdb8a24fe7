// The interface table from GetIfTable2.
#include <memory>

#include "windows_readers.h"

namespace senscope::windows_monitor {

Reply<std::vector<InterfaceRow>> InterfaceTable::read() {
  if (!functions_.getIfTable2 || !functions_.freeMibTable) {
    return Reply<std::vector<InterfaceRow>>::failed("not found in iphlpapi.dll");
  }
  PMIB_IF_TABLE2 raw = nullptr;
  const DWORD error = functions_.getIfTable2(&raw);
  if (error != NO_ERROR || !raw) return Reply<std::vector<InterfaceRow>>::failed(errorText(error));
  const std::unique_ptr<MIB_IF_TABLE2, FreeMibTableFunction*> table(raw, functions_.freeMibTable);
  std::vector<InterfaceRow> rows;
  std::map<std::uint64_t, std::pair<std::wstring, std::string>> names;
  for (ULONG i = 0; i < table->NumEntries; ++i) {
    const MIB_IF_ROW2& row = table->Table[i];
    InterfaceRow out;
    out.id = row.InterfaceLuid.Value;
    const wchar_t* given = row.Alias[0] ? row.Alias : row.Description;
    auto known = names_.find(out.id);
    if (known == names_.end() || known->second.first != given) {
      known = names_.insert_or_assign(out.id, std::make_pair(std::wstring(given), utf8(given))).first;
    }
    out.alias = known->second.second;
    names.insert(*known);
    out.up = row.OperStatus == IfOperStatusUp;
    out.loopback = row.Type == IF_TYPE_SOFTWARE_LOOPBACK;
    out.filter = row.InterfaceAndOperStatusFlags.FilterInterface;
    out.receivedBytes = row.InOctets;
    out.sentBytes = row.OutOctets;
    rows.push_back(std::move(out));
  }
  names_ = std::move(names);  // interfaces that left are forgotten
  return {std::move(rows), {}};
}

}  // namespace senscope::windows_monitor
