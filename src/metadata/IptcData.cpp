#include "metadata/IptcData.h"

TIPTCdata::TIPTCdata(TimgData& owner) : m_owner(owner)
{
}
