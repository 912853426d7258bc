#pragma once
// The statistics records written after each reload of the installed-application registry:
// "gamelist", then "openfailed", then "applist".
namespace qx {

// Writes the three records for the registry as it is now. Any thread.
void writeRegistryRecords();

// Connects and disconnects the registry observer that writes them after every reload.
void attachRegistryRecords();
void detachRegistryRecords();

}  // namespace qx
