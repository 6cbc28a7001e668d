#pragma once

#include <QString>

// What a product has to sell: free pieces on the shelf and what the parts in stock make.
QString AvailableToSellText(int free, int canMake);
