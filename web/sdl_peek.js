// SDL_PeepEvents for one event at a time, like Emscripten's own, which takes events
// (SDL_GETEVENT) but throws on a peek (SDL_PEEKEVENT, which leaves the event in the queue); the
// demo peeks for a quit request.
mergeInto(LibraryManager.library, {
  SDL_PeepEvents__deps: ['$SDL'],
  SDL_PeepEvents: function(events, requestedEventCount, action, from, to) {
    var PEEK = 1, GET = 2;
    if ((action != PEEK && action != GET) || requestedEventCount != 1) {
      throw 'SDL_PeepEvents: only one event, peeked or taken';
    }
    for (var index = 0; index < SDL.events.length; index++) {
      var event = SDL.events[index];
      var type = SDL.DOMEventToSDLEvent[event.type];
      if (from <= type && type <= to && SDL.makeCEvent(event, events) !== false) {
        if (action == GET) SDL.events.splice(index, 1);
        return 1;
      }
    }
    return 0;
  },
});
