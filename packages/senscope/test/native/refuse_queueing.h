#pragma once

// The host refuses the next `count` work items the test build queues.
void refuseQueueing(int count);
