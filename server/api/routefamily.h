#pragma once

class ApiServer;

// What the handlers of one route family share: the API server they answer for, as api.
class ApiRouteFamily
{
public:
    explicit ApiRouteFamily(ApiServer &api) : api(api) { }

protected:
    ApiServer &api;
};
