// Gathering inside the transfer's reading edit: the steps run in this order,
// and the driver stops with the step's message when one does not answer
// gatherOk. The host build chooses the classic or the fast point scans.
#pragma once

#include "commands/transfer/transfer_context.h"

enum GatherStatus {
  gatherOk,
  gatherBackgroundEmpty,  // message::emptyBackground
  gatherOutOfMemory,      // message::outOfMemory, through error
  gatherNoBoxPoints,      // message::noBackgroundPointNear
};

// bgTotal: every point of the background layers.
GatherStatus countBackgroundPoints(TransferContext* context, TransferCounts* counts, int build);

// fgCount: the selected foreground points as the host counts them.
void countSelectedPoints(TransferContext* context, TransferCounts* counts);

// bgSlots, fgSlots and fgMaxPolySize: the corners of the polygons.
void measurePolygons(TransferContext* context, TransferCounts* counts);

// fgIncidence and bgIncidence, each sorted by point and ended by a zero entry.
// The slot counts become the number of corners the scans delivered.
GatherStatus gatherIncidence(TransferContext* context, TransferCounts* counts);

// fgTable and bgTable from the sorted lists (up to their first null point, as
// incidenceLength reads them), each list released once tabulated.
GatherStatus tabulateIncidenceLists(TransferContext* context);

// fgPoints in the scan's order, and room in bgPoints for every background
// point. fgCount becomes the number of points the scan delivered, if fewer.
GatherStatus gatherSelectedSamples(TransferContext* context, TransferCounts* counts, int build);

// The box around fgPoints, widened by matchTolerance on every side.
void computeSearchBox(TransferContext* context, const TransferCounts* counts);

// bgPoints: the background points inside the box, in the scan's order.
GatherStatus gatherBoxSamples(TransferContext* context, TransferCounts* counts, int build);

// pointIds: the ids of fgPoints, then those of bgPoints, then null.
GatherStatus buildCandidateList(TransferContext* context, const TransferCounts* counts);
