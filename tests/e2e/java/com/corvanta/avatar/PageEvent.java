package com.corvanta.avatar;

/** One event of the checks' queue. */
public final class PageEvent {
    public int eventType;
    public String browserId;
    public String param1;
    public String param2;
}
