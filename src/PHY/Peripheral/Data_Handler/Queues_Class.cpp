/*
 * Instantiates the queue here for raw bytes, parsed frames and response records.
 */
#include "PHY/Peripheral/Data_Handler/Queues_Class.h"

template class Queues_Class<QByteArray>;
template class Queues_Class<Parsed_Frame>;
template class Queues_Class<Response_Record>;
