#pragma once

// A process-wide instance made on first use and kept for the program's life.
template <class T> class Singleton
{
public:
    static T* getInstance()
    {
        if (!t)
            t = new T();
        return t;
    }

    static T* t;
};

template <class T> T* Singleton<T>::t = nullptr;
