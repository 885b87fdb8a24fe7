// The interface table from GetIfTable2.
#include <memory>

#include "windows_readers.h"

namespace senscope::windows_monitor {

Reply<std::vector<InterfaceRow>> readInterfaces(const SystemFunctions& functions) {
  if (!functions.getIfTable2 || !functions.freeMibTable) {
    return Reply<std::vector<InterfaceRow>>::failed("not found in iphlpapi.dll");
  }
  PMIB_IF_TABLE2 raw = nullptr;
  const DWORD error = functions.getIfTable2(&raw);
  if (error != NO_ERROR || !raw) return Reply<std::vector<InterfaceRow>>::failed(errorText(error));
  const std::unique_ptr<MIB_IF_TABLE2, FreeMibTableFunction*> table(raw, functions.freeMibTable);
  std::vector<InterfaceRow> rows;
  for (ULONG i = 0; i < table->NumEntries; ++i) {
    const MIB_IF_ROW2& row = table->Table[i];
    InterfaceRow out;
    out.id = row.InterfaceLuid.Value;
    out.alias = utf8(row.Alias);
    if (out.alias.empty()) out.alias = utf8(row.Description);
    out.up = row.OperStatus == IfOperStatusUp;
    out.loopback = row.Type == IF_TYPE_SOFTWARE_LOOPBACK;
    out.filter = row.InterfaceAndOperStatusFlags.FilterInterface;
    out.receivedBytes = row.InOctets;
    out.sentBytes = row.OutOctets;
    rows.push_back(std::move(out));
  }
  return {std::move(rows), {}};
}

}  // namespace senscope::windows_monitor
