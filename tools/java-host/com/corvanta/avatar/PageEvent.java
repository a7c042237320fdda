package com.corvanta.avatar;

/** One event of the host's queue. The module handles only type 10, whose param1 is a JSON envelope. */
public final class PageEvent {
    public int eventType;
    public String browserId;
    public String param1;
    public String param2;
}
